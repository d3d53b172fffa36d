// Under a window manager, with the real mouse: a question stays above the window that asked it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <algorithm>
#include <atomic>

#include "companion/companion_windows.h"
#include "desktop_program.h"
#include "text/charset.h"
#include "window_manager.h"

namespace corvale::qt::testing {
namespace {

using text::Gbk;

// The companion's completion question comes from a worker started by its timer; the member then
// clicks the companion window, which must neither cover the question nor take the click.
TEST(QtStacking, AQuestionStaysAboveTheWindowThatAskedWhenThatWindowIsClicked) {
    DesktopProgram program(companion::CompanionWindows());
    std::atomic<bool> answered = false;
    int folderClicks = 0;
    program.ui.on("companion", "时钟1", gui::EventKind::Tick, [&] {
        program.ui.setInterval("companion", "时钟1", 0);
        program.ui.startWorker([&] {
            program.ui.messageBox(Gbk("下载完毕！是否打开文件？"), Gbk("询问"),
                                  gui::MsgButtons::YesNo, gui::MsgIcon::Question);
            answered = true;
        });
    });
    program.ui.on("companion", "按钮2", gui::EventKind::Click, [&] { ++folderClicks; });
    program.run("companion", [&] {
        WindowView* window = program.frontend.window("companion");
        program.ui.setInterval("companion", "时钟1", 10);
        QMessageBox* box = nullptr;
        ASSERT_TRUE(program.pumpUntil([&] {
            std::vector<int> open = program.frontend.openBoxes();
            box = open.empty() ? nullptr : qobject_cast<QMessageBox*>(program.frontend.box(open[0]));
            return box && box->isVisible() && QTest::qWaitForWindowExposed(box);
        }));
        // A corner of the window that the question does not cover.
        QPoint corner(4, 4);
        ASSERT_FALSE(box->frameGeometry().contains(window->mapToGlobal(corner)));
        ASSERT_TRUE(ClickWithMouse(program, window, corner));
        program.pumpFor(300ms);  // the window manager restacks on the click
        std::vector<WId> stacking = StackingOrder(program);
        auto place = [&](QWidget* w) {
            return std::find(stacking.begin(), stacking.end(), w->winId()) - stacking.begin();
        };
        ASSERT_LT(place(window), static_cast<long>(stacking.size()));
        ASSERT_LT(place(box), static_cast<long>(stacking.size()));
        EXPECT_GT(place(box), place(window));
        // The window is blocked while the question is open.
        Click(program.widget("companion", "按钮2"));
        program.pumpFor(100ms);
        EXPECT_EQ(folderClicks, 0);
        ASSERT_TRUE(ClickWithMouse(program, box->button(QMessageBox::No)));
        EXPECT_TRUE(program.pumpUntil([&] { return answered.load(); }));
    });
}

}  // namespace
}  // namespace corvale::qt::testing
