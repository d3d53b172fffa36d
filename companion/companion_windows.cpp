#include "companion/companion_windows.h"

#include "controls/names.h"

// Definitions name only the fields they set and leave the others at their defaults; GCC
// warns about every field a designated initializer leaves out, which here is the intent.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace corvale::companion {

namespace companion_window = controls::companion_window;

// The three buttons start disabled: 按钮1 until the file's page has been read, 按钮3 and 按钮4
// until the download is complete. The window's file dialog (通用对话框1) is not defined: no
// operation uses it and the control kit has no kind for it.
std::vector<gui::WindowDef> CompanionWindows() {
    using enum gui::ControlKind;
    return {
        {.name = companion_window::kWindow,
         .title = "Corvale网盘文件专用下载器V2.0",
         .width = 416,
         .height = 265,
         .modal = false,
         .defaultButton = companion_window::kStart,
         .controls = {
             {.name = companion_window::kFileNameLine,
              .kind = Label,
              .rect = {18, 9, 398, 24},
              .text = "文件名：加载中……"},
             {.name = companion_window::kFileSizeLine,
              .kind = Label,
              .rect = {18, 31, 392, 24},
              .text = "文件大小：加载中……"},
             {.name = companion_window::kChecksumLine,
              .kind = Label,
              .rect = {18, 54, 399, 24},
              .text = "文件MD5：加载中……"},
             {.name = companion_window::kProgressLine,
              .kind = Label,
              .rect = {17, 77, 103, 24},
              .text = "下载进度(1%)"},
             {.name = companion_window::kSpeedLine,
              .kind = Label,
              .rect = {125, 76, 376, 24},
              .text = "下载速度(KB/s)"},
             {.name = companion_window::kProgress, .kind = ProgressBar, .rect = {18, 104, 382, 24}},
             {.name = "标签5", .kind = Label, .rect = {17, 131, 103, 24}, .text = "文件保存位置："},
             {.name = companion_window::kSavePath, .kind = Edit, .rect = {16, 156, 330, 26}},
             {.name = companion_window::kChooseFolder,
              .kind = Button,
              .rect = {352, 156, 47, 26},
              .text = "..."},
             {.name = companion_window::kStart,
              .kind = Button,
              .rect = {16, 192, 88, 32},
              .text = "开始下载",
              .enabled = false},
             {.name = companion_window::kOpenFile,
              .kind = Button,
              .rect = {112, 192, 88, 32},
              .text = "打开文件",
              .enabled = false},
             {.name = companion_window::kOpenFolder,
              .kind = Button,
              .rect = {208, 192, 120, 32},
              .text = "打开文件目录",
              .enabled = false},
             {.name = companion_window::kCheckTimer, .kind = Timer, .interval = 0},
         }}};
}

}  // namespace corvale::companion
