// The client's seven windows on screen: each at its design size with every control in place and
// no hidden field showing, and pictures of the login window and the signed-in main window that
// show Chinese texts drawn with real glyphs.

#include "ui/client_windows.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSet>
#include <QTabBar>
#include <QTextLayout>

#include "client_test_config.h"
#include "desktop_program.h"
#include "platform/qt/gbk_text.h"
#include "platform/qt/tab_control.h"
#include "text/charset.h"

namespace corvale::qt::testing {
namespace {

using text::Gbk;

// Where the pictures are kept, for a person to look at after the run.
QString PictureFolder() {
    QString folder = QString(CORVALE_BINARY_DIR) + "/tests/qt/pictures";
    QDir().mkpath(folder);
    return folder;
}

// Whether every character of text is drawn from a real glyph (of the font or its fallback),
// rather than the empty box of a missing one.
bool HasRealGlyphs(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun& run : runs) {
        for (quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0) return false;
        }
    }
    return !runs.isEmpty();
}

QImage Rendered(const QString& text, const QFont& font) {
    QImage image(160, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

int ColourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

// A Chinese text shown by widget: real glyphs, drawn differently from missing ones, and pixels
// of more than one colour where the widget is in the window's picture.
void ExpectChineseDrawn(const QString& chinese, QWidget* widget, const QImage& picture) {
    EXPECT_TRUE(HasRealGlyphs(chinese, widget->font())) << chinese.toStdString();
    EXPECT_NE(Rendered(chinese, widget->font()),
              Rendered(QString(chinese.size(), QChar(0xE000)), widget->font()))
        << chinese.toStdString() << " draws like characters without glyphs";
    QRect place(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    EXPECT_GT(ColourCount(picture.copy(place)), 2) << chinese.toStdString();
}

TEST(QtClientWindows, EveryWindowOpensAtItsDesignSizeWithNoHiddenFieldShowing) {
    DesktopProgram program(ui::ClientWindows(ClientTestConfig()));
    program.run("main", [&] {
        for (int page = 0; page < 9; ++page) {
            program.ui.setCurrentPage("main", "选择夹1", page);
            ExpectLayoutMatchesModel(program, "main");
        }
        for (const char* win : {"login", "register", "folder", "qq", "records", "download"}) {
            program.ui.show(win);
            ASSERT_TRUE(program.pumpUntil([&] {
                WindowView* view = program.frontend.window(win);
                return view && view->isVisible();
            })) << win;
            ExpectLayoutMatchesModel(program, win);
            std::optional<gui::WindowState> model = program.ui.model().window(win);
            EXPECT_EQ(program.frontend.window(win)->windowTitle(), FromGbk(model->title)) << win;
            program.ui.destroy(win);
        }
    });
}

TEST(QtClientWindows, TheLoginWindowIsDrawnWithChineseTexts) {
    DesktopProgram program(ui::ClientWindows(ClientTestConfig()));
    program.run("main", [&] {
        program.ui.show("login");
        WindowView* login = nullptr;
        ASSERT_TRUE(program.pumpUntil([&] {
            login = program.frontend.window("login");
            return login && login->isVisible();
        }));
        program.widget<QLineEdit>("login", "编辑框1")->setText("demo");
        program.widget<QLineEdit>("login", "编辑框2")->setText("demo123");
        QImage picture = login->grab().toImage();
        EXPECT_TRUE(picture.save(PictureFolder() + "/login.png"));
        EXPECT_EQ(picture.size(), QSize(302, 315));
        EXPECT_GT(ColourCount(picture), 16);
        EXPECT_EQ(program.widget<QLineEdit>("login", "编辑框2")->displayText(), QString("*******"));
        ExpectChineseDrawn(QString("帐号"), program.widget("login", "标签1"), picture);
        ExpectChineseDrawn(QString("记住帐号密码"), program.widget("login", "选择框1"), picture);
        ExpectChineseDrawn(QString("登录"), program.widget("login", "按钮1"), picture);
    });
}

TEST(QtClientWindows, TheSignedInMainWindowShowsItsListsInChinese) {
    DesktopProgram program(ui::ClientWindows(ClientTestConfig()));
    program.run("main", [&] {
        // As the loaders leave it after a sign-in: a worker fills the lists of "管理文件".
        program.ui.startWorker([&] {
            program.ui.setText("main", "标签7", Gbk("欢迎您回来：demo"));
            program.ui.setItems("main", "列表框2", {{Gbk("默认文件夹"), 0}, {Gbk("照片"), 12}}, 0);
            program.ui.setItems("main", "列表框3",
                                {{Gbk("年度报告.pdf"), 101}, {Gbk("旅行照片.zip"), 102}});
            program.ui.setItems("main", "组合框1", {{Gbk("第1页"), 1}}, 0);
            program.ui.setCurrentPage("main", "选择夹1", 1);
        });
        auto* files = program.widget<QListWidget>("main", "列表框3");
        ASSERT_TRUE(program.pumpUntil([&] { return files->count() == 2 && files->isVisible(); }));
        WindowView* main = program.frontend.window("main");
        QImage picture = main->grab().toImage();
        EXPECT_TRUE(picture.save(PictureFolder() + "/main-files.png"));
        EXPECT_EQ(picture.size(), QSize(667, 420));
        EXPECT_GT(ColourCount(picture), 16);
        ExpectChineseDrawn(QString("年度报告"), files, picture);
        ExpectChineseDrawn(QString("默认文件夹"), program.widget("main", "列表框2"), picture);
        auto* tab = dynamic_cast<TabControl*>(program.frontend.controlWidget("main", "选择夹1"));
        ASSERT_NE(tab, nullptr);
        ExpectChineseDrawn(QString("管理文件"), tab->tabBar(), picture);
        // All nine captions fit on the tab bar at the design width.
        EXPECT_LE(tab->tabBar()->tabRect(8).right(), tab->tabBar()->width());
    });
}

}  // namespace
}  // namespace corvale::qt::testing
