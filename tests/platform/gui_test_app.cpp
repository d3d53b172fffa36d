// A small program on the window model, run under the headless front end by test_headless.py:
// a start window with controls for every kind, a modal window, boxes from the window thread and
// from workers, timers, menus and the desktop services.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/gui/frontend_options.h"
#include "platform/gui/ui.h"
#include "platform/headless/headless.h"
#include "text/charset.h"

using namespace corvale;
using gui::ControlDef;
using gui::ControlKind;
using gui::EventKind;

namespace {

// Fills the four fields every control needs; callers set anything else on the returned copy.
ControlDef Control(std::string name, ControlKind kind, gui::Rect rect, std::string text = "") {
    ControlDef c;
    c.name = std::move(name);
    c.kind = kind;
    c.rect = rect;
    c.text = std::move(text);
    return c;
}

// Every button starts one scenario and writes its result to a label the driver can read. The edit
// boxes at x=400 and y=300 sit exactly on the right and bottom edges of the 400-by-300 window. The
// labels at x=500 lie wholly outside it.
gui::WindowDef MainWindow() {
    gui::WindowDef w;
    w.name = "main";
    w.title = "测试主窗口";
    w.width = 400;
    w.height = 300;
    auto add = [&](ControlDef c) { w.controls.push_back(std::move(c)); };
    add(Control("按钮1", ControlKind::Button, {10, 10, 60, 24}, "模态"));
    add(Control("按钮2", ControlKind::Button, {80, 10, 60, 24}, "计数"));
    add(Control("按钮3", ControlKind::Button, {150, 10, 60, 24}, "线程提问"));
    add(Control("按钮4", ControlKind::Button, {220, 10, 60, 24}, "线程"));
    add(Control("按钮5", ControlKind::Button, {290, 10, 60, 24}, "退出3"));
    // This button is created disabled, and its handler writes "disabled clicked", so a click that
    // got through would show in 标签3.
    ControlDef disabled = Control("按钮6", ControlKind::Button, {10, 40, 60, 24}, "禁用");
    disabled.enabled = false;
    add(disabled);
    add(Control("按钮7", ControlKind::Button, {80, 40, 60, 24}, "提问"));
    add(Control("按钮8", ControlKind::Button, {150, 40, 60, 24}, "选择文件"));
    add(Control("按钮9", ControlKind::Button, {220, 40, 60, 24}, "桌面"));
    add(Control("按钮10", ControlKind::Button, {290, 40, 60, 24}, "选择目录"));
    add(Control("按钮11", ControlKind::Button, {10, 250, 60, 24}, "下载窗口"));
    add(Control("编辑框1", ControlKind::Edit, {10, 70, 120, 20}));
    // Its x of 400 equals the window width.
    add(Control("编辑框2", ControlKind::Edit, {400, 70, 80, 20}, "右边"));   // at the right edge
    add(Control("编辑框3", ControlKind::Edit, {10, 300, 80, 20}, "下边"));   // at the bottom edge
    ControlDef invisible = Control("编辑框4", ControlKind::Edit, {140, 70, 80, 20}, "隐藏");
    invisible.visible = false;
    add(invisible);
    // 编辑框5 and 编辑框6 are placed on pages 0 and 1 of this tab, so only one of them shows at a time.
    ControlDef tab = Control("选择夹1", ControlKind::Tab, {10, 100, 200, 100});
    tab.items = {"甲", "乙"};
    add(tab);
    ControlDef onPage = Control("编辑框5", ControlKind::Edit, {150, 10, 40, 20}, "页内");
    onPage.tab = "选择夹1";
    onPage.tabPage = 0;
    add(onPage);
    ControlDef offPage = Control("编辑框6", ControlKind::Edit, {200, 10, 40, 20}, "页外");
    offPage.tab = "选择夹1";
    offPage.tabPage = 1;
    add(offPage);
    ControlDef list = Control("列表框1", ControlKind::ListBox, {220, 100, 100, 80});
    list.items = {"一", "二", "三"};
    add(list);
    // This list box has no items, unlike 列表框1.
    add(Control("列表框2", ControlKind::ListBox, {220, 190, 100, 50}));
    ControlDef combo = Control("组合框1", ControlKind::ComboBox, {330, 100, 60, 20});
    combo.items = {"左", "右"};
    // Index 1 preselects the second of the two items.
    combo.selection = 1;
    add(combo);
    add(Control("选择框1", ControlKind::CheckBox, {330, 130, 60, 20}, "记住"));
    add(Control("进度条", ControlKind::ProgressBar, {330, 160, 60, 20}));
    add(Control("超文本浏览框1", ControlKind::HtmlView, {330, 190, 60, 50}));
    // 时钟1 ticks every 50 ms and counts in 标签4. 时钟2 gets no interval, and its handler writes to
    // 标签5, so any tick it makes is visible to the driver.
    ControlDef ticking = Control("时钟1", ControlKind::Timer, {});
    ticking.interval = 50;
    add(ticking);
    add(Control("时钟2", ControlKind::Timer, {}));
    for (int i = 1; i <= 5; ++i) {
        // 标签4 starts at "0" because the 时钟1 handler parses it with stoi, which would throw on an
        // empty string.
        add(Control("标签" + std::to_string(i), ControlKind::Label, {500, 20 * i, 80, 20},
                    i == 4 ? "0" : ""));
    }
    w.menus.push_back({"菜单", "列表框1", false, {"删除", "复制"}});
    w.menus.push_back({"搜索", "列表框2", true, {"打开"}});
    return w;
}

gui::WindowDef DialogWindow() {
    gui::WindowDef w;
    w.name = "dialog";
    w.title = "对话框";
    w.width = 200;
    w.height = 100;
    // Marked modal; 按钮1 opens it with showModal.
    w.modal = true;
    w.controls.push_back(Control("按钮1", ControlKind::Button, {10, 10, 60, 24}, "关闭"));
    w.controls.push_back(Control("编辑框1", ControlKind::Edit, {10, 40, 100, 20}, "初始"));
    return w;
}

// The tool window has no title and is opened by 按钮11.
gui::WindowDef ToolWindow() {
    gui::WindowDef w;
    w.name = "tool";
    w.width = 150;
    w.height = 80;
    w.controls.push_back(Control("编辑框1", ControlKind::Edit, {10, 10, 100, 20}));
    return w;
}

std::string Gbk(const char* utf8) { return text::Gbk(utf8); }

void Bind(gui::Ui& ui) {
    // 标签1 is set only after showModal returns, so the driver can tell when the modal call has come
    // back.
    ui.on("main", "按钮1", EventKind::Click, [&ui] {
        ui.showModal("dialog");
        ui.setText("main", "标签1", Gbk("模态已关闭"));
    });
    ui.on("main", "按钮2", EventKind::Click, [&ui] {
        // The "0" prefix lets an empty label parse: "" becomes "0", which is 0, written back as
        // "1"; "1" becomes "01", which is 1, written back as "2".
        int count = std::stoi("0" + ui.text("main", "标签2"));
        ui.setText("main", "标签2", std::to_string(count + 1));
    });
    ui.on("main", "按钮3", EventKind::Click, [&ui] {
        ui.startWorker([&ui] {
            // The message box is asked for from a worker thread, and its answer lands in 标签3 as
            // "yes" or "no".
            gui::Answer a = ui.messageBox(Gbk("继续吗？"), Gbk("信息："), gui::MsgButtons::YesNo,
                                          gui::MsgIcon::Question);
            ui.setText("main", "标签3", a == gui::Answer::Yes ? "yes" : "no");
        });
    });
    // A worker that runs until 编辑框1 reads "stop" (bounded, so a broken test cannot hang it).
    ui.on("main", "按钮4", EventKind::Click, [&ui] {
        ui.startWorker([&ui] {
            // The 30-second limit ends the loop even if "stop" never arrives.
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (ui.text("main", "编辑框1") != "stop" && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ui.setText("main", "标签3", "worker done");
        });
    });
    // Exit code 3 lets the driver tell this exit apart from a normal quit.
    ui.on("main", "按钮5", EventKind::Click, [&ui] { ui.exitProcess(3); });
    ui.on("main", "按钮6", EventKind::Click, [&ui] { ui.setText("main", "标签3", "disabled clicked"); });
    ui.on("main", "按钮7", EventKind::Click, [&ui] {
        gui::Answer a = ui.messageBox(Gbk("好的"), Gbk("信息："), gui::MsgButtons::Ok);
        ui.setText("main", "标签3", a == gui::Answer::Ok ? "ok" : "cancel");
    });
    ui.on("main", "按钮8", EventKind::Click, [&ui] {
        gui::FileDialogOptions options{Gbk("选择上传文件"), Gbk("所有文件"), "/tmp", true};
        std::string joined;
        // Each chosen path is followed by "|", so choosing nothing leaves 编辑框1 empty.
        for (const std::string& f : ui.openFiles(options)) joined += f + "|";
        ui.setText("main", "编辑框1", joined);
    });
    ui.on("main", "按钮9", EventKind::Click, [&ui] {
        // One click uses the clipboard, the desktop opener and process start in turn.
        ui.setClipboard(Gbk("复制的文字"));
        ui.openTarget("http://127.0.0.1/ym.php?pid=7", "open");
        ui.spawn(Gbk("/tmp/_7_.exe"), Gbk("/tmp/_7_.exe"));
    });
    ui.on("main", "按钮10", EventKind::Click, [&ui] {
        ui.setText("main", "编辑框1", ui.browseFolder(Gbk("保存到")));
    });
    ui.on("main", "按钮11", EventKind::Click, [&ui] { ui.show("tool"); });
    ui.onMayClose("tool", [&ui] {
        ui.hide("tool");
        return false;
    });
    ui.on("main", "列表框1", EventKind::SelectionChanged,
          [&ui] { ui.setText("main", "标签3", ui.selectedText("main", "列表框1")); });
    ui.on("main", "列表框1", EventKind::RightDown,
          [&ui] { ui.setText("main", "标签5", "right down"); });
    ui.on("main", "选择夹1", EventKind::PageChanged, [&ui] {
        ui.setText("main", "标签3", "page " + std::to_string(ui.currentPage("main", "选择夹1")));
    });
    ui.on("main", "选择框1", EventKind::Click, [&ui] {
        ui.setText("main", "标签3", ui.checked("main", "选择框1") ? "checked" : "unchecked");
    });
    ui.on("main", "时钟1", EventKind::Tick, [&ui] {
        // Adds one to 标签4 on each tick of 时钟1.
        ui.setText("main", "标签4", std::to_string(std::stoi(ui.text("main", "标签4")) + 1));
    });
    ui.on("main", "时钟2", EventKind::Tick,
          [&ui] { ui.setText("main", "标签5", "stopped timer ticked"); });
    ui.onMenu("菜单", "删除", [&ui] {
        // Removes whichever item is selected in 列表框1, then reports "deleted".
        ui.removeItem("main", "列表框1", ui.selection("main", "列表框1"));
        ui.setText("main", "标签3", "deleted");
    });
    ui.onMenu("搜索", "打开", [&ui] { ui.setText("main", "标签3", "opened"); });
    // The empty control name ties this handler to the dialog window itself. It appends to the edit
    // box, which starts with "初始".
    ui.on("dialog", "", EventKind::Created,
          [&ui] { ui.appendText("dialog", "编辑框1", Gbk("，已创建")); });
    ui.on("dialog", "按钮1", EventKind::Click, [&ui] { ui.destroy("dialog"); });
}

}  // namespace

int main(int argc, char** argv) {
    gui::FrontendOptions options = gui::ParseFrontendOptions(argc, argv);
    // Any parse error, or a front end other than headless, ends the program with code 2 before any
    // window is built.
    if (!options.error.empty() || options.kind != gui::FrontendKind::Headless) {
        std::fprintf(stderr, "gui_test_app: runs with --frontend=headless only %s\n",
                     options.error.c_str());
        return 2;
    }
    // All three windows are declared here, and Run is told to start from "main".
    gui::Ui ui({MainWindow(), DialogWindow(), ToolWindow()});
    Bind(ui);
    headless::Options headlessOptions;
    // The driver's --manual-timers choice is passed on to the headless front end.
    headlessOptions.manualTimers = options.manualTimers;
    int code = headless::Run(ui, "main", headlessOptions);
    // Running workers get up to 5 seconds to finish before main returns and ui is destroyed.
    ui.waitForWorkers(std::chrono::seconds(5));
    return code;
}
