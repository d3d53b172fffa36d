// Under a window manager, with the real keyboard and mouse: the keys on the lists of the client's
// main window, and a question that stays above the window that asked it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <algorithm>
#include <atomic>

#include "client_test_config.h"
#include "companion/companion_windows.h"
#include "desktop_program.h"
#include "text/charset.h"
#include "ui/client_windows.h"
#include "window_manager.h"

namespace corvale::qt::testing {
namespace {

using text::Gbk;

bool WindowShown(DesktopProgram& program, const std::string& win) {
    WindowView* view = program.frontend.window(win);
    return view && view->isVisible() && QTest::qWaitForWindowExposed(view);
}

TEST(QtKeys, TheMenuKeysOpenAListsMenuAtItsSelectedEntryAndDeleteAsksToDeleteIt) {
    DesktopProgram program(ui::ClientWindows(ClientTestConfig()));
    int deletes = 0;
    program.ui.onMenu("菜单", "删除选中文件", [&] {
        ++deletes;
        EXPECT_EQ(program.ui.selectedData("main", "列表框3"), 102);
    });
    program.run("main", [&] {
        program.ui.setItems(
            "main", "列表框3",
            {{Gbk("年度报告.pdf"), 101}, {Gbk("旅行照片.zip"), 102}, {Gbk("a"), 103}});
        program.ui.setCurrentPage("main", "选择夹1", 1);
        auto* files = program.widget<QListWidget>("main", "列表框3");
        ASSERT_TRUE(program.pumpUntil([&] { return files->count() == 3 && files->isVisible(); }));
        QRect entry = files->visualItemRect(files->item(1));
        ASSERT_TRUE(ActivateAndClick(program, files->viewport(), entry.center()));
        ASSERT_TRUE(
            program.pumpUntil([&] { return program.ui.selection("main", "列表框3") == 1; }));

        for (const char* key : {"shift+F10", "Menu"}) {
            ASSERT_TRUE(Xdotool(program, {"key", key})) << key;
            QMenu* menu = nullptr;
            ASSERT_TRUE(program.pumpUntil([&] { return (menu = program.frontend.poppedMenu()); }))
                << key;
            EXPECT_EQ(menu->actions().size(), 4) << key;
            EXPECT_EQ(menu->pos(), files->viewport()->mapToGlobal(entry.bottomLeft())) << key;
            ASSERT_TRUE(Xdotool(program, {"key", "Escape"}));
            ASSERT_TRUE(program.pumpUntil([&] { return program.ui.poppedMenu().empty(); })) << key;
        }
        EXPECT_EQ(deletes, 0);
        ASSERT_TRUE(Xdotool(program, {"key", "Delete"}));
        EXPECT_TRUE(program.pumpUntil([&] { return deletes == 1; }));

        // Escape closes a window that has a close action, as its close box does.
        program.ui.show("records");
        ASSERT_TRUE(program.pumpUntil([&] { return WindowShown(program, "records"); }));
        ASSERT_TRUE(Activate(program, program.frontend.window("records")));
        ASSERT_TRUE(Xdotool(program, {"key", "Escape"}));
        EXPECT_TRUE(program.pumpUntil([&] { return !program.ui.exists("records"); }));
    });
}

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
            box =
                open.empty() ? nullptr : qobject_cast<QMessageBox*>(program.frontend.box(open[0]));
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
