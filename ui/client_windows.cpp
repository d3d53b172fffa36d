/*
 * Builds the client's window definitions. Each function returns one gui::WindowDef with the
 * window's name, title, size, modality, default button, Escape behaviour and control list, and
 * ClientWindows collects them into one list. Controls that other code addresses by name use
 * constants from controls/names.h, while labels and other untouched controls carry literal names.
 * Only the main window takes the configuration; the others are fixed, apart from the register
 * window's terms text, which comes from TermsOfUseText.
 */
#include "ui/client_windows.h"

#include "controls/names.h"
#include "ui/main_window.h"
#include "ui/window_texts.h"

// Definitions name only the fields they set and leave the others at their defaults; GCC
// warns about every field a designated initializer leaves out, which here is the intent.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace corvale::ui {

namespace download_window = controls::download_window;
namespace folder_window = controls::folder_window;
namespace login_window = controls::login_window;
namespace qq_window = controls::qq_window;
namespace records_window = controls::records_window;
namespace register_window = controls::register_window;
namespace {

using enum gui::ControlKind;

// A modal window whose default button is sign-in. Rectangles line up when read as left, top,
// width, height: the three buttons at x 24, 96 and 168 with widths 64, 64 and 96 end at 264, the
// same right edge as the two 240-wide edits that start at 24. The remember-login check box has no
// handler of its own in the event table.
gui::WindowDef LoginWindow() {
    return {.name = login_window::kWindow,
            .title = "请先登录",
            .width = 302,
            .height = 315,
            .modal = true,
            .defaultButton = login_window::kSignIn,
            .controls = {
                {.name = "标签1", .kind = Label, .rect = {24, 16, 80, 24}, .text = "帐号："},
                {.name = login_window::kAccount, .kind = Edit, .rect = {24, 48, 240, 32}},
                {.name = "标签2", .kind = Label, .rect = {24, 88, 80, 24}, .text = "密码："},
                {.name = login_window::kPassword,
                 .kind = Edit,
                 .rect = {24, 120, 240, 32},
                 .password = true},
                {.name = login_window::kSignIn,
                 .kind = Button,
                 .rect = {24, 160, 64, 32},
                 .text = "登录"},
                {.name = login_window::kRegister,
                 .kind = Button,
                 .rect = {96, 160, 64, 32},
                 .text = "注册"},
                {.name = login_window::kRecoverPassword,
                 .kind = Button,
                 .rect = {168, 160, 96, 32},
                 .text = "找回密码"},
                {.name = login_window::kQqSignIn,
                 .kind = Button,
                 .rect = {24, 200, 240, 32},
                 .text = "QQ登录"},
                {.name = login_window::kRememberLogin,
                 .kind = CheckBox,
                 .rect = {24, 245, 192, 24},
                 .text = "记住帐号密码（公共场所慎选）"},
            }};
}

// A modal window whose default button is register. It holds three edits, two of them masked. The
// terms of use sit in a read-only, multi-line, scrolled edit below the consent label, and only the
// register button has a bound handler. The lowest control ends at y 312 + 32 = 344, inside the
// 392-high window.
gui::WindowDef RegisterWindow() {
    return {.name = register_window::kWindow,
            .title = "帐号注册",
            .width = 279,
            .height = 392,
            .modal = true,
            .defaultButton = register_window::kRegister,
            .controls = {
                {.name = "标签1", .kind = Label, .rect = {9, 8, 80, 24}, .text = "帐号："},
                {.name = register_window::kAccount, .kind = Edit, .rect = {8, 36, 250, 28}},
                {.name = "标签2", .kind = Label, .rect = {10, 66, 80, 24}, .text = "密码："},
                {.name = register_window::kPassword,
                 .kind = Edit,
                 .rect = {9, 94, 249, 28},
                 .password = true},
                {.name = "标签3", .kind = Label, .rect = {9, 127, 80, 24}, .text = "确认密码："},
                {.name = register_window::kPasswordAgain,
                 .kind = Edit,
                 .rect = {8, 155, 250, 28},
                 .password = true},
                {.name = "标签4",
                 .kind = Label,
                 .rect = {10, 191, 240, 24},
                 .text = "点击“注册”，即表示您同意下面 使用条款。"},
                {.name = "编辑框4",
                 .kind = Edit,
                 .rect = {10, 222, 254, 80},
                 .text = TermsOfUseText(),
                 .readOnly = true,
                 .multiLine = true,
                 .vScroll = true},
                {.name = register_window::kRegister,
                 .kind = Button,
                 .rect = {177, 312, 80, 32},
                 .text = "注册"},
            }};
}

// Only the first five controls are visible, so the window creates folders only. The controls
// for choosing the upload folder and for changing and deleting a folder are laid out invisible,
// outside the window; their operations work on them all the same.
gui::WindowDef FolderWindow() {
    // The hidden controls are hidden in two ways. kChosenFolderId, kFolderPattern and 标签5 keep the
    // default visibility but sit outside the 285 by 228 window, at x 464, x 440 and y 278. The
    // others set visible to false. kFolderPattern starts with preset multi-line text. Escape
    // closes the window, and the default button is create.
    return {.name = folder_window::kWindow,
            .title = "选择与创建目录",
            .width = 285,
            .height = 228,
            .modal = true,
            .defaultButton = folder_window::kCreate,
            .escapeCloses = true,
            .controls = {
                {.name = "标签1", .kind = Label, .rect = {24, 16, 80, 24}, .text = "我的文件夹："},
                {.name = folder_window::kFolderChoice, .kind = ComboBox, .rect = {24, 48, 232, 20}},
                {.name = "标签3",
                 .kind = Label,
                 .rect = {27, 72, 197, 24},
                 .text = "文件夹级别：(继承上面所选目录)"},
                {.name = folder_window::kNewFolderName, .kind = Edit, .rect = {25, 104, 224, 26}},
                {.name = folder_window::kCreate,
                 .kind = Button,
                 .rect = {168, 150, 80, 32},
                 .text = "创建"},
                {.name = folder_window::kChosenFolderId, .kind = Label, .rect = {464, 144, 80, 24}},
                {.name = "标签5",
                 .kind = Label,
                 .rect = {17, 278, 127, 24},
                 .text = "默认文件夹是一级目录"},
                {.name = folder_window::kFolderPattern,
                 .kind = Edit,
                 .rect = {440, 200, 248, 128},
                 .text = R"(<div  style="height:35px;">.*?id="x.*?">)",
                 .multiLine = true},
                {.name = folder_window::kConfirm,
                 .kind = Button,
                 .rect = {378, 80, 75, 32},
                 .text = "确定",
                 .visible = false},
                {.name = folder_window::kDelete,
                 .kind = Button,
                 .rect = {296, 81, 76, 32},
                 .text = "删除",
                 .visible = false},
                {.name = folder_window::kModify,
                 .kind = Button,
                 .rect = {159, 413, 80, 32},
                 .text = "修改",
                 .visible = false},
                {.name = folder_window::kChangedName,
                 .kind = Edit,
                 .rect = {24, 312, 224, 26},
                 .visible = false},
                {.name = folder_window::kParentChoice,
                 .kind = ComboBox,
                 .rect = {24, 379, 224, 20},
                 .visible = false},
                {.name = "标签4",
                 .kind = Label,
                 .rect = {24, 250, 80, 24},
                 .text = "修改属性：",
                 .visible = false},
                {.name = "标签6",
                 .kind = Label,
                 .rect = {24, 288, 80, 24},
                 .text = "新文件夹名：",
                 .visible = false},
                {.name = "标签7",
                 .kind = Label,
                 .rect = {24, 355, 80, 24},
                 .text = "目录级别：",
                 .visible = false},
            }};
}

// An untitled modal window. A web view starts at the origin, and a timer has no rectangle and
// fires every 3000 ms. The event table binds that tick to shell::PollQqSignIn, so sign-in progress
// is checked by polling rather than by an event from the page.
gui::WindowDef QqLoginWindow() {
    return {.name = qq_window::kWindow,
            .title = "",
            .width = 521,
            .height = 456,
            .modal = true,
            .controls = {
                {.name = qq_window::kPage, .kind = HtmlView, .rect = {0, 0, 536, 432}},
                {.name = qq_window::kPollTimer, .kind = Timer, .interval = 3000},
            }};
}

// A modal window with one multi-line scrolled edit and no buttons, closed by Escape. The event
// table fills it with account::ShowWithdrawalRecords when the window is created.
gui::WindowDef WithdrawalRecordsWindow() {
    return {.name = records_window::kWindow,
            .title = "提现记录",
            .width = 271,
            .height = 228,
            .modal = true,
            .escapeCloses = true,
            .controls = {
                {.name = records_window::kRecords,
                 .kind = Edit,
                 .rect = {16, 14, 232, 168},
                 .multiLine = true,
                 .vScroll = true},
            }};
}

// The only window here that is not modal, so it can stay open beside the main window. Enter
// triggers the start button. The timer ticks every 1000 ms, and the event table binds it to
// updown::RefreshDownloadProgress, which updates the progress bar and the line that starts as a
// waiting text.
gui::WindowDef DownloadWindow() {
    return {
        .name = download_window::kWindow,
        .title = "",
        .width = 380,
        .height = 250,
        .modal = false,
        .defaultButton = download_window::kStart,
        .escapeCloses = true,
        .controls = {
            {.name = download_window::kAddress, .kind = Edit, .rect = {24, 16, 320, 24}},
            {.name = download_window::kStart,
             .kind = Button,
             .rect = {32, 48, 80, 32},
             .text = "下载"},
            {.name = download_window::kProgress, .kind = ProgressBar, .rect = {16, 112, 360, 18}},
            {.name = download_window::kProgressLine,
             .kind = Label,
             .rect = {16, 152, 336, 32},
             .text = "等候指令……"},
            {.name = download_window::kProgressTimer, .kind = Timer, .interval = 1000},
        }};
}

}  // namespace

// Every call builds all seven definitions anew. Only MainWindow reads config.
std::vector<gui::WindowDef> ClientWindows(const shell::Config& config) {
    return {MainWindow(config), LoginWindow(),   RegisterWindow(),
            FolderWindow(),     QqLoginWindow(), WithdrawalRecordsWindow(),
            DownloadWindow()};
}

}  // namespace corvale::ui
