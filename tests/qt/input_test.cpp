// What a member does at the desktop reaches the model and the same handlers as the driver's
// commands: clicks, typing, ticking, choosing entries and pages, the right button and its menu.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <thread>

#include "desktop_program.h"
#include "platform/qt/tab_control.h"
#include "sample_windows.h"
#include "text/charset.h"

namespace corvale::qt::testing {
namespace {

using gui::EventKind;
using text::Gbk;

// The click goes through the window system to the real button, so the count shows that the press
// reaches the model's Click handler, and the flag shows on which thread that handler ran.
TEST(QtInput, AClickOnARealButtonRunsItsHandlerOnTheWindowThread) {
    DesktopProgram program(SampleWindows());
    int clicks = 0;
    bool onWindowThread = false;
    program.ui.on("main", "按钮1", EventKind::Click, [&] {
        ++clicks;
        onWindowThread = program.ui.onWindowThread();
    });
    program.run("main", [&] {
        auto* button = program.widget<QPushButton>("main", "按钮1");
        Click(button);
        EXPECT_EQ(clicks, 1);
        EXPECT_TRUE(onWindowThread);

        // Disabled by a worker: the button greys out and a click does nothing.
        program.ui.startWorker([&] { program.ui.setEnabled("main", "按钮1", false); });
        // The worker's change reaches the widget only once the window thread processes it, so the
        // test pumps until the button shows disabled; the second click then tests the disabled
        // button.
        ASSERT_TRUE(program.pumpUntil([&] { return !button->isEnabled(); }));
        Click(button);
        EXPECT_EQ(clicks, 1);
    });
}

TEST(QtInput, AModalWindowKeepsClicksFromTheWindowsBeneathIt) {
    DesktopProgram program(SampleWindows());
    int mainClicks = 0;
    int modalClicks = 0;
    program.ui.on("main", "按钮1", EventKind::Click, [&] { ++mainClicks; });
    program.ui.on("modal", "按钮1", EventKind::Click, [&] {
        ++modalClicks;
        program.ui.destroy("modal");
    });
    program.run("main", [&] {
        // Posted ahead of showModal, this runs inside the modal window's own loop, because
        // showModal returns only when that window is gone; it clicks the main window first, which
        // must not count, then the modal button whose handler destroys the window.
        program.ui.post([&] {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(program.frontend.window("modal")));
            Click(program.widget("main", "按钮1"));
            EXPECT_EQ(mainClicks, 0);
            Click(program.widget("modal", "按钮1"));
        });
        program.ui.showModal("modal");  // returns once the modal window's button destroyed it
        EXPECT_EQ(modalClicks, 1);
        // With the modal window gone, the same click on the main window now reaches its handler.
        Click(program.widget("main", "按钮1"));
        EXPECT_EQ(mainClicks, 1);
    });
}

// Chinese text arrives from an input method as a committed string.
void Commit(QWidget* widget, const QString& text) {
    // A commit string with no preedit text inserts the text at once, as an input method does when
    // it finishes a composition.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(widget, &commit);
}

TEST(QtInput, TypedTextReachesTheModelAsGbk) {
    DesktopProgram program(SampleWindows());
    program.run("main", [&] {
        auto* account = program.widget<QLineEdit>("main", "编辑框1");
        Commit(account, QString("张三"));
        QTest::keyClicks(account, QString("abc"));
        // The model holds text in GBK, so the expected value is the GBK form of the committed
        // characters followed by the typed ones, all in one field.
        EXPECT_EQ(program.ui.text("main", "编辑框1"), Gbk("张三abc"));

        auto* password = program.widget<QLineEdit>("main", "编辑框2");
        QTest::keyClicks(password, QString("pw12"));
        // ASCII is the same in GBK, so the password compares against the literal; the widget shows
        // one mask character for each of the four typed.
        EXPECT_EQ(program.ui.text("main", "编辑框2"), "pw12");
        EXPECT_EQ(password->displayText(), QString("****"));

        // A character without a GBK form (here from an input method) is held as "?".
        account->clear();
        Commit(account, QString::fromUtf8("a\xF0\x9F\x98\x80"
                                          "b"));
        // The one unmapped character becomes a single "?" between the a and the b.
        EXPECT_EQ(program.ui.text("main", "编辑框1"), "a?b");

        // Lines typed into a multi-line box are held with the program's "\r\n".
        auto* box = program.widget<QPlainTextEdit>("main", "编辑框3");
        Commit(box, QString("一"));
        QTest::keyClick(box, Qt::Key_Return);
        Commit(box, QString("二"));
        // Return breaks the line between the two committed characters, and the model's copy holds
        // that break as the two-character pair.
        EXPECT_EQ(program.ui.text("main", "编辑框3"), Gbk("一\r\n二"));

        // A read-only box takes no typing.
        program.ui.setReadOnly("main", "编辑框1", true);
        QTest::keyClicks(account, QString("x"));
        // The expected text is the one held before the box became read-only: any accepted
        // keystroke would have appended to it.
        EXPECT_EQ(program.ui.text("main", "编辑框1"), "a?b");
    });
}

TEST(QtInput, ChoosingEntriesPagesAndTicksFiresTheirEvents) {
    DesktopProgram program(SampleWindows());
    std::vector<int> listSelections;
    std::vector<int> pages;
    int comboChanges = 0;
    int checkClicks = 0;
    program.ui.on("main", "列表框1", EventKind::SelectionChanged,
                  [&] { listSelections.push_back(program.ui.selection("main", "列表框1")); });
    program.ui.on("main", "选择夹1", EventKind::PageChanged,
                  [&] { pages.push_back(program.ui.currentPage("main", "选择夹1")); });
    program.ui.on("main", "组合框1", EventKind::SelectionChanged, [&] { ++comboChanges; });
    program.ui.on("main", "选择框1", EventKind::Click, [&] { ++checkClicks; });
    program.run("main", [&] {
        auto* list = program.widget<QListWidget>("main", "列表框1");
        // visualItemRect is in viewport coordinates, so the click goes to the viewport, where the
        // entries are drawn.
        Click(list->viewport(), Qt::LeftButton, list->visualItemRect(list->item(2)).center());
        // The entry already chosen, clicked again, is chosen again (it reloads what it shows).
        Click(list->viewport(), Qt::LeftButton, list->visualItemRect(list->item(2)).center());
        // The second click changes nothing in the widget, yet SelectionChanged fires again, so the
        // vector holds 2 twice.
        EXPECT_EQ(listSelections, std::vector<int>({2, 2}));
        // Up from entry 2 moves the selection to entry 1 by key rather than by mouse.
        QTest::keyClick(list, Qt::Key_Up);
        EXPECT_EQ(listSelections.back(), 1);

        auto* tab = dynamic_cast<TabControl*>(program.frontend.controlWidget("main", "选择夹1"));
        // Clicking the bar's second tab chooses page 1, and PageChanged records it once; 编辑框9 is
        // then expected to show.
        Click(tab->tabBar(), Qt::LeftButton, tab->tabBar()->tabRect(1).center());
        EXPECT_EQ(pages, std::vector<int>({1}));
        EXPECT_TRUE(program.frontend.controlWidget("main", "编辑框9")->isVisible());

        auto* combo = program.widget<QComboBox>("main", "组合框1");
        // The combo box takes the Down key only with focus; Down moves its choice to index 1,
        // firing one change.
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(comboChanges, 1);
        EXPECT_EQ(program.ui.selection("main", "组合框1"), 1);

        // One click on the check box both fires Click and sets the model's checked state.
        Click(program.widget("main", "选择框1"));
        EXPECT_EQ(checkClicks, 1);
        EXPECT_TRUE(program.ui.checked("main", "选择框1"));
    });
}

TEST(QtInput, TheRightButtonPopsTheListsMenuBesideTheCursorAndLeavesTheSelection) {
    DesktopProgram program(SampleWindows());
    int rightDowns = 0;
    std::vector<std::string> chosen;
    program.ui.on("main", "列表框1", EventKind::RightDown, [&] { ++rightDowns; });
    program.ui.onMenu("菜单", "删除", [&] { chosen.push_back("删除"); });
    program.run("main", [&] {
        auto* list = program.widget<QListWidget>("main", "列表框1");
        program.ui.setSelection("main", "列表框1", 0);
        QPoint onEntry = list->visualItemRect(list->item(1)).center();
        // The menu is placed from the cursor's position, not from the press point, so the cursor
        // is moved first and the pump waits until the system reports it there.
        QCursor::setPos(list->viewport()->mapToGlobal(onEntry));
        ASSERT_TRUE(program.pumpUntil(
            [&] { return QCursor::pos() == list->viewport()->mapToGlobal(onEntry); }));

        // The menu is popped on the press, before the release, so the test inspects it while the
        // button is still down.
        Press(list->viewport(), Qt::RightButton, onEntry);
        EXPECT_EQ(rightDowns, 1);
        QMenu* menu = program.frontend.poppedMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(program.ui.poppedMenu(), "菜单");
        // The menu sits three pixels right of and below the cursor.
        EXPECT_EQ(menu->pos(), QCursor::pos() + QPoint(3, 3));
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[1]->text(), QString("删除"));
        Release(list->viewport(), Qt::RightButton, onEntry);
        // The selection stays at entry 0 although the right press landed on entry 1.
        EXPECT_EQ(program.ui.selection("main", "列表框1"), 0);  // the right button selects nothing

        // The menu must be on screen before the click at its action's centre, given in the menu's
        // own coordinates, can reach it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {},
                          menu->actionGeometry(menu->actions()[1]).center());
        // The menu handler runs after the click returns, so the test pumps for it; after it the
        // model reports no popped menu.
        ASSERT_TRUE(program.pumpUntil([&] { return !chosen.empty(); }));
        EXPECT_EQ(chosen, std::vector<std::string>({"删除"}));
        EXPECT_EQ(program.ui.poppedMenu(), "");

        // Dismissed with Escape: nothing is chosen and the menu is no longer up.
        Press(list->viewport(), Qt::RightButton, onEntry);
        menu = program.frontend.poppedMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        // Escape goes to the menu itself; the release after it must not choose anything, so chosen
        // keeps its single entry.
        QTest::keyClick(menu, Qt::Key_Escape);
        Release(list->viewport(), Qt::RightButton, onEntry);
        ASSERT_TRUE(program.pumpUntil([&] { return program.ui.poppedMenu().empty(); }));
        EXPECT_EQ(chosen.size(), 1u);
    });
}

TEST(QtInput, TimersTickOnTheWindowThreadUntilStopped) {
    DesktopProgram program(SampleWindows());
    int ticks = 0;
    bool allOnWindowThread = true;
    program.ui.on("main", "时钟1", EventKind::Tick, [&] {
        ++ticks;
        allOnWindowThread = allOnWindowThread && program.ui.onWindowThread();
    });
    program.run("main", [&] {
        // The interval is set from a worker, off the window thread; the ticks are still expected
        // on the window thread.
        program.ui.startWorker([&] { program.ui.setInterval("main", "时钟1", 20); });
        ASSERT_TRUE(program.pumpUntil([&] { return ticks >= 3; }));
        EXPECT_TRUE(allOnWindowThread);
        // An interval of zero stops the timer; 200 ms spans ten of the 20 ms periods, so a timer
        // still running would change the count.
        program.ui.setInterval("main", "时钟1", 0);
        int stoppedAt = ticks;
        program.pumpFor(200ms);
        EXPECT_EQ(ticks, stoppedAt);
    });
}

}  // namespace
}  // namespace corvale::qt::testing
