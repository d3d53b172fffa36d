/*
 * Builds the two window definitions the Qt tests run against: a 400 by 300 "main" window with a
 * control of each kind, and a 200 by 120 modal window with one button. Each control is made from a
 * name, a kind, a box of left, top, width and height, and an optional caption, then pushed onto
 * the window's list in order. Flags such as password, scroll bars, visibility, items and selection
 * are set on a copy before it is added.
 */
#include "sample_windows.h"

#include "desktop_program.h"

namespace corvale::qt::testing {

using gui::ControlKind;

std::vector<gui::WindowDef> SampleWindows() {
    gui::WindowDef main;
    main.name = "main";
    main.title = "测试窗口";
    main.width = 400;
    main.height = 300;
    auto add = [&](gui::ControlDef c) { main.controls.push_back(std::move(c)); };
    add(Control("按钮1", ControlKind::Button, {10, 10, 60, 24}, "确定"));
    add(Control("按钮2", ControlKind::Button, {80, 10, 60, 24}, "其他"));
    add(Control("标签1", ControlKind::Label, {150, 10, 100, 24}, "帐号："));
    add(Control("编辑框1", ControlKind::Edit, {10, 40, 120, 22}));
    gui::ControlDef password = Control("编辑框2", ControlKind::Edit, {140, 40, 100, 22});
    password.password = true;
    add(password);
    gui::ControlDef log = Control("编辑框3", ControlKind::Edit, {250, 40, 140, 50});
    log.multiLine = log.hScroll = log.vScroll = true;
    add(log);
    // The left edge of 400 equals the window's width, so the whole box lies past the right edge
    // and is never seen.
    add(Control("编辑框4", ControlKind::Edit, {400, 70, 80, 20}, "右边"));  // at the right edge
    // The top of 300 equals the window's height, so this box lies entirely below the window.
    add(Control("编辑框5", ControlKind::Edit, {10, 300, 80, 20}, "下边"));  // at the bottom edge
    gui::ControlDef invisible = Control("编辑框6", ControlKind::Edit, {10, 70, 80, 20}, "隐藏");
    invisible.visible = false;
    add(invisible);
    gui::ControlDef tab = Control("选择夹1", ControlKind::Tab, {10, 100, 200, 150});
    tab.items = {"第一页", "第二页"};
    add(tab);
    // Page boxes are relative to the tab control: 20 + 10 and 40 + 100 put this edit at 30, 140 in
    // the window.
    add(OnPage(Control("编辑框7", ControlKind::Edit, {20, 40, 100, 22}, "页内"), "选择夹1", 0));
    // It spans 200 to 240 across a tab control only 200 wide, so it lies beyond the page's edge.
    add(OnPage(Control("编辑框8", ControlKind::Edit, {200, 40, 40, 22}, "页外"), "选择夹1", 0));
    add(OnPage(Control("编辑框9", ControlKind::Edit, {20, 70, 100, 22}, "二页"), "选择夹1", 1));
    gui::ControlDef list = Control("列表框1", ControlKind::ListBox, {220, 100, 100, 90});
    list.items = {"一", "二", "三"};
    add(list);
    gui::ControlDef combo = Control("组合框1", ControlKind::ComboBox, {330, 100, 60, 20});
    combo.items = {"左", "右"};
    combo.selection = 0;
    add(combo);
    add(Control("选择框1", ControlKind::CheckBox, {330, 130, 60, 20}, "记住"));
    add(Control("进度条", ControlKind::ProgressBar, {220, 200, 170, 16}));
    add(Control("时钟1", ControlKind::Timer, {}));
    main.menus.push_back({"菜单", "列表框1", false, {"打开", "删除"}});

    gui::WindowDef modal;
    modal.name = "modal";
    modal.title = "对话";
    modal.width = 200;
    modal.height = 120;
    modal.modal = true;
    // It shares the name 按钮1 with main's button; a control is looked up by window and name
    // together.
    modal.controls.push_back(Control("按钮1", ControlKind::Button, {10, 10, 80, 28}, "好"));
    return {main, modal};
}

}  // namespace corvale::qt::testing
