// The window model and the Ui's property members, without a front end: placement, re-creation
// from the definition, list edits, lifecycle handlers, and whole updates under concurrent
// writers.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/ui.h"
#include "platform/gui/window_model.h"
#include "text/charset.h"

namespace corvale::gui {
namespace {

// Builds a ControlDef from the four given fields; every other field (visibility, tab, items,
// selection) keeps ControlDef's default.
ControlDef Control(std::string name, ControlKind kind, Rect rect, std::string text = "") {
    ControlDef c;
    c.name = std::move(name);
    c.kind = kind;
    c.rect = rect;
    c.text = std::move(text);
    return c;
}

// The three controls here are what the tests below rely on: an edit with initial text, a list box
// whose selection 1 makes its selected text "二", and the tab 选择夹1 at (120, 10), 150 x 120, whose
// page 0 holds the tab cases of the placement test.
WindowDef TestWindow() {
    WindowDef w;
    w.name = "main";
    w.title = "主窗口";
    w.width = 300;
    w.height = 200;
    w.controls.push_back(Control("编辑框1", ControlKind::Edit, {10, 10, 100, 20}, "初始文字"));
    ControlDef list = Control("列表框1", ControlKind::ListBox, {10, 40, 100, 100});
    list.items = {"一", "二"};
    list.selection = 1;
    w.controls.push_back(list);
    ControlDef tab = Control("选择夹1", ControlKind::Tab, {120, 10, 150, 120});
    tab.items = {"甲", "乙"};
    w.controls.push_back(tab);
    return w;
}

// A control placed at rect on the window (tab empty) or on page 0 of 选择夹1 (150 x 120).
struct PlacementCase {
    // The case's name doubles as the control's name, so each name must be distinct from the others
    // and from the three controls of TestWindow.
    const char* name;
    Rect rect;
    bool onTab;
    // Copied into ControlDef::visible; visible below is what ui.visible must report once the
    // window exists.
    bool markedVisible;
    bool visible;
};

// Rects read as x, y, width, height, and a control counts as visible only when it overlaps its
// container. For example, x 280 with width 50 spans 280 to 330 and overlaps the 300-wide window,
// while x 300 only touches its edge and is hidden. Tab cases are measured against the tab's own
// 150 x 120, so x 150 is hidden though the window would hold it.
TEST(WindowModel, ControlsOutsideTheirContainerAreHidden) {
    const PlacementCase cases[] = {
        {"inside", {10, 10, 50, 20}, false, true, true},
        {"overlapping the right edge", {280, 10, 50, 20}, false, true, true},
        {"at the right edge", {300, 10, 50, 20}, false, true, false},
        {"beyond the bottom edge", {10, 250, 50, 20}, false, true, false},
        {"at the bottom edge", {10, 200, 50, 20}, false, true, false},
        {"wholly left of the window", {-60, 10, 50, 20}, false, true, false},
        {"marked invisible", {10, 10, 50, 20}, false, false, false},
        {"on the tab, inside it", {100, 10, 40, 20}, true, true, true},
        {"on the tab, inside the window but right of the tab", {150, 10, 40, 20}, true, true,
         false},
        {"on the tab, below it", {10, 120, 40, 20}, true, true, false},
    };
    WindowDef def = TestWindow();
    for (const PlacementCase& c : cases) {
        ControlDef control = Control(c.name, ControlKind::Edit, c.rect);
        control.visible = c.markedVisible;
        if (c.onTab) {
            control.tab = "选择夹1";
            control.tabPage = 0;
        }
        def.controls.push_back(control);
    }
    // The Ui keeps the definitions; create builds the window's state from them, so the controls
    // must be appended before this line.
    Ui ui({def});
    ui.create("main");
    for (const PlacementCase& c : cases) {
        EXPECT_EQ(ui.visible("main", c.name), c.visible) << c.name;
    }
    ui.setVisible("main", "at the right edge", true);  // placement still hides it
    EXPECT_FALSE(ui.visible("main", "at the right edge"));
    // Visibility is the flag combined with placement: with the flag set, a control placed inside
    // shows again, while at 84 the flag alone could not show a control placed outside.
    ui.setVisible("main", "marked invisible", true);
    EXPECT_TRUE(ui.visible("main", "marked invisible"));
}

TEST(WindowModel, WindowsStartFromTheirDefinitionEachTime) {
    Ui ui({TestWindow()});
    ui.create("main");
    // The model returns the window's state by value as an optional, empty when the window does not
    // exist.
    std::optional<WindowState> window = ui.model().window("main");
    ASSERT_TRUE(window);
    // Texts from the definition are held in their GBK form, so comparisons go through text::Gbk.
    EXPECT_EQ(window->title, text::Gbk("主窗口"));
    EXPECT_EQ(ui.text("main", "编辑框1"), text::Gbk("初始文字"));
    EXPECT_EQ(ui.selectedText("main", "列表框1"), text::Gbk("二"));

    ui.setText("main", "编辑框1", "changed");
    ui.clearItems("main", "列表框1");
    ui.setCurrentPage("main", "选择夹1", 1);
    ui.create("main");  // exists: no-op
    // The edits of 99 to 101 survive the repeated create.
    EXPECT_EQ(ui.text("main", "编辑框1"), "changed");

    ui.destroy("main");
    EXPECT_FALSE(ui.exists("main"));
    EXPECT_EQ(ui.text("main", "编辑框1"), "");  // a closed window reads as empty
    ui.create("main");
    // After destroy, create starts again from the definition: text, both list items and page 0 all
    // come back.
    EXPECT_EQ(ui.text("main", "编辑框1"), text::Gbk("初始文字"));
    EXPECT_EQ(ui.itemCount("main", "列表框1"), 2);
    EXPECT_EQ(ui.currentPage("main", "选择夹1"), 0);
}

TEST(WindowModel, RemovingAnEntryKeepsTheSelectionOnTheSameEntry) {
    struct Case {
        int selected;
        int removed;
        int selectionAfter;
        std::string selectedTextAfter;
    };
    const Case cases[] = {
        {2, 0, 1, "c"},   // before the selection: it moves up
        {2, 2, -1, ""},   // the selected entry itself: nothing selected
        {0, 1, 0, "a"},   // after it: unchanged
        {1, 5, 1, "b"},   // out of range: nothing removed
        {-1, 0, -1, ""},
    };
    Ui ui({TestWindow()});
    ui.create("main");
    for (const Case& c : cases) {
        // Data 1, 2 and 3 follow the letters, so the expected data below is the letter's place:
        // for selected 2 with entry 0 removed, selection becomes 1, text "c" and data 'c' - 'a' +
        // 1 = 3.
        ui.setItems("main", "列表框1", {{"a", 1}, {"b", 2}, {"c", 3}}, c.selected);
        ui.removeItem("main", "列表框1", c.removed);
        EXPECT_EQ(ui.selection("main", "列表框1"), c.selectionAfter) << c.removed;
        EXPECT_EQ(ui.selectedText("main", "列表框1"), c.selectedTextAfter) << c.removed;
        // With nothing selected the data reads as -1, as in the last case, where removing entry 0
        // leaves selection -1.
        EXPECT_EQ(ui.selectedData("main", "列表框1"),
                  c.selectionAfter < 0 ? -1 : c.selectedTextAfter[0] - 'a' + 1);
    }
}

// Handlers are registered before the window exists; an empty control name ties them to the window
// itself.
TEST(WindowModel, DestroyRunsTheHandlerWhileTheWindowStillExists) {
    Ui ui({TestWindow()});
    std::vector<std::string> seen;
    // Reading the edit's text from the Created handler shows the controls already exist when it
    // runs.
    ui.on("main", "", EventKind::Created, [&] { seen.push_back("created " + ui.text("main", "编辑框1")); });
    ui.on("main", "", EventKind::Destroyed, [&] {
        seen.push_back("destroyed " + ui.text("main", "编辑框1"));
        ui.destroy("main");  // again, from its own handler: no second run
    });
    ui.create("main");
    ui.setText("main", "编辑框1", "last");
    ui.destroy("main");
    ui.destroy("main");  // absent: no-op
    // The Destroyed handler ran exactly once and still read "last", despite its re-entrant destroy
    // and the extra destroy at 151.
    EXPECT_EQ(seen, (std::vector<std::string>{"created " + text::Gbk("初始文字"),
                                              "destroyed last"}));
    EXPECT_FALSE(ui.exists("main"));
}

// Several writers replace a list whole while readers look at it: every reading is exactly one
// writer's list, never a mix or a part.
TEST(WindowModel, ConcurrentWritersKeepEachListWhole) {
    Ui ui({TestWindow()});
    ui.create("main");
    // Starting from an empty list lets readers tell the time before any write (skipped at 177)
    // from a broken list.
    ui.clearItems("main", "列表框1");
    constexpr int kWriters = 4;
    constexpr int kRounds = 2000;
    constexpr int kEntries = 20;
    std::atomic<bool> writing{true};
    std::atomic<int> badReads{0};
    std::atomic<int> reads{0};

    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (writing) {
                // Items and selection come from two calls and may belong to different writes, so
                // the selection is checked only for range, not against the list.
                std::vector<Item> items = ui.items("main", "列表框1");
                int selection = ui.selection("main", "列表框1");
                ++reads;
                if (items.empty()) continue;  // before the first write
                // A whole list is exactly one writer's: writer 2 writes 20 entries, each with data
                // 2 and text "w2", so any size other than 20 or any mixed entry counts as bad.
                bool whole = items.size() == kEntries;
                for (const Item& item : items) {
                    whole = whole && item.data == items[0].data &&
                            item.text == "w" + std::to_string(items[0].data);
                }
                // Writers pass round % 20, so a valid selection lies in -1 to 19.
                if (!whole || selection < -1 || selection >= kEntries) ++badReads;
            }
        });
    }
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&ui, w] {
            std::vector<Item> mine(kEntries, Item{"w" + std::to_string(w), w});
            for (int round = 0; round < kRounds; ++round) {
                ui.setItems("main", "列表框1", mine, round % kEntries);
            }
        });
    }
    for (std::thread& t : writers) t.join();
    // Set only after every writer has joined, so readers keep reading until the last write.
    writing = false;
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(badReads, 0) << "of " << reads << " reads";

    // Appends from several threads: none is lost, each lands whole.
    ui.setText("main", "编辑框1", "");
    std::vector<std::thread> appenders;
    for (int w = 0; w < kWriters; ++w) {
        appenders.emplace_back([&ui] {
            for (int i = 0; i < 500; ++i) ui.appendText("main", "编辑框1", "[line]\r\n");
        });
    }
    for (std::thread& t : appenders) t.join();
    std::string log = ui.text("main", "编辑框1");
    std::string expected;
    // Four threads times 500 appends give 2000 copies; equality shows no append was lost and none
    // split another.
    for (int i = 0; i < kWriters * 500; ++i) expected += "[line]\r\n";
    EXPECT_EQ(log, expected);
}

}  // namespace
}  // namespace corvale::gui
