// Windows and controls as a person sees them: design sizes and positions, what is hidden, and
// how each kind shows the model's state, also when a worker thread changes it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>

#include "desktop_program.h"
#include "platform/gui/window_model.h"
#include "platform/qt/tab_control.h"
#include "sample_windows.h"
#include "text/charset.h"

namespace corvale::qt::testing {
namespace {

using text::Gbk;

// What a label shows, as plain text; a text too long for its box is cut short there and shown
// whole in the label's tool tip.
QString LabelShows(QLabel* label) {
    if (!label->toolTip().isEmpty()) return label->toolTip();
    QTextDocument shown;
    shown.setHtml(label->text());
    return shown.toPlainText();
}

TEST(QtLayout, ControlsSitAtTheirDesignPlacesAndOnlyTheVisibleOnesAreSeen) {
    DesktopProgram program(SampleWindows());
    program.run("main", [&] {
        WindowView* view = program.frontend.window("main");
        EXPECT_EQ(view->windowTitle(), QString("测试窗口"));
        ExpectLayoutMatchesModel(program, "main");
        for (const char* hidden : {"编辑框4", "编辑框5", "编辑框6", "编辑框8", "编辑框9"}) {
            EXPECT_FALSE(program.frontend.controlWidget("main", hidden)->isVisible()) << hidden;
        }
        // Another page, turned by the program: its controls come, the first page's go.
        program.ui.setCurrentPage("main", "选择夹1", 1);
        ExpectLayoutMatchesModel(program, "main");
        EXPECT_TRUE(program.frontend.controlWidget("main", "编辑框9")->isVisible());
        EXPECT_FALSE(program.frontend.controlWidget("main", "编辑框7")->isVisible());
        // Marked visible later, a control inside shows; one beyond the edge still does not.
        program.ui.setVisible("main", "编辑框6", true);
        program.ui.setVisible("main", "编辑框4", true);
        ExpectLayoutMatchesModel(program, "main");
        EXPECT_TRUE(program.frontend.controlWidget("main", "编辑框6")->isVisible());
    });
}

TEST(QtLayout, EachKindShowsTheModelsState) {
    DesktopProgram program(SampleWindows());
    program.run("main", [&] {
        auto* password = program.widget<QLineEdit>("main", "编辑框2");
        program.ui.setText("main", "编辑框2", "abc");
        EXPECT_EQ(password->displayText(), QString("***"));

        // A multi-line box: the program's "\r\n" are lines; both scroll bars as designed.
        auto* log = program.widget<QPlainTextEdit>("main", "编辑框3");
        program.ui.setText("main", "编辑框3", Gbk("第一行\r\n第二行"));
        EXPECT_EQ(log->toPlainText(), QString("第一行\n第二行"));
        EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        program.ui.setReadOnly("main", "编辑框1", true);
        EXPECT_TRUE(program.widget<QLineEdit>("main", "编辑框1")->isReadOnly());
        program.ui.setEnabled("main", "按钮1", false);
        EXPECT_FALSE(program.widget<QPushButton>("main", "按钮1")->isEnabled());
        program.ui.setText("main", "按钮2", Gbk("√开启&关闭"));
        EXPECT_EQ(program.widget<QPushButton>("main", "按钮2")->text(), QString("√开启&&关闭"));
        // A label shows its text as it is, markup-like parts and line breaks included.
        program.ui.setText("main", "标签1", Gbk("欢迎您回来：<b>小明</b> &amp;\r\n第二行"));
        EXPECT_EQ(LabelShows(program.widget<QLabel>("main", "标签1")),
                  QString("欢迎您回来：<b>小明</b> &amp;\n第二行"));
        program.ui.setChecked("main", "选择框1", true);
        EXPECT_TRUE(program.widget<QCheckBox>("main", "选择框1")->isChecked());
        program.ui.setProgress("main", "进度条", 42);
        EXPECT_EQ(program.widget<QProgressBar>("main", "进度条")->value(), 42);

        program.ui.setItems("main", "组合框1", {{Gbk("第1页"), 1}, {Gbk("第2页"), 2}}, 1);
        auto* combo = program.widget<QComboBox>("main", "组合框1");
        EXPECT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->currentText(), QString("第2页"));
        program.ui.clearItems("main", "列表框1");
        EXPECT_EQ(program.widget<QListWidget>("main", "列表框1")->count(), 0);

        // Bytes that are not GBK show as replacement characters, not as garbage or nothing.
        program.ui.setText("main", "编辑框1", std::string("ok\xff"));
        EXPECT_EQ(program.widget<QLineEdit>("main", "编辑框1")->text(), QString("ok\uFFFD"));
    });
}

TEST(QtLayout, AWindowMadeHiddenGetsItsWidgetsWhenShownWithWhatChangedMeanwhile) {
    DesktopProgram program(SampleWindows());
    program.run("main", [&] {
        program.ui.create("modal");
        WindowView* view = program.frontend.window("modal");
        ASSERT_NE(view, nullptr);
        // Until it is shown, a hidden window costs no widgets.
        EXPECT_TRUE(view->findChildren<QWidget*>().isEmpty());
        program.ui.setText("modal", "按钮1", Gbk("取消"));
        program.ui.setEnabled("modal", "按钮1", false);
        program.ui.show("modal");
        auto* button = program.widget<QPushButton>("modal", "按钮1");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString("取消"));
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(button->isVisible());
    });
}

TEST(QtLayout, AWorkersChangesReachTheWidgetsInTheirOrder) {
    DesktopProgram program(SampleWindows());
    program.run("main", [&] {
        auto* list = program.widget<QListWidget>("main", "列表框1");
        auto* log = program.widget<QPlainTextEdit>("main", "编辑框3");
        auto* label = program.widget<QLabel>("main", "标签1");
        // What the list held each time the label changed, as the window thread showed it.
        std::vector<int> countsSeenWithLabel;
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, label, [&] {
            countsSeenWithLabel.push_back(LabelShows(label) == QString("完毕") ? -1
                                                                               : list->count());
        });
        constexpr int kLines = 300;
        program.ui.startWorker([&] {
            program.ui.setText("main", "标签1", Gbk("读取中"));
            program.ui.setItems("main", "列表框1", {{Gbk("文件甲"), 7}, {Gbk("文件乙"), 8}}, 0);
            for (int i = 0; i < kLines; ++i) program.ui.appendText("main", "编辑框3", "line\r\n");
            program.ui.setText("main", "标签1", Gbk("完毕"));
        });
        ASSERT_TRUE(program.pumpUntil([&] { return LabelShows(label) == QString("完毕"); }));
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_EQ(list->item(1)->text(), QString("文件乙"));
        EXPECT_EQ(log->toPlainText().count(QStringLiteral("line\n")), kLines);
        // The list was filled before the label said it was done.
        ASSERT_FALSE(countsSeenWithLabel.empty());
        EXPECT_NE(countsSeenWithLabel.back(), -1);
    });
}

TEST(QtLayout, ATabControlShowsItsCaptionsAndClipsItsPages) {
    DesktopProgram program(SampleWindows());
    program.run("main", [&] {
        auto* tab = dynamic_cast<TabControl*>(program.frontend.controlWidget("main", "选择夹1"));
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->captions(), QStringList({"第一页", "第二页"}));
        // A control of a page lies in the page, which covers the tab control and no more.
        QWidget* inside = program.frontend.controlWidget("main", "编辑框7");
        EXPECT_EQ(inside->parentWidget(), tab->page(0));
        EXPECT_EQ(tab->page(0)->geometry(), tab->rect());
        EXPECT_EQ(inside->mapTo(program.frontend.window("main"), QPoint(0, 0)),
                  QPoint(10 + 20, 100 + 40));
    });
}

}  // namespace
}  // namespace corvale::qt::testing
