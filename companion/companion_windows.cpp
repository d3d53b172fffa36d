#include "companion/companion_windows.h"

// Definitions name only the fields they set and leave the others at their defaults; GCC
// warns about every field a designated initializer leaves out, which here is the intent.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace corvale::companion {

// The three buttons start disabled: 按钮1 until the file's page has been read, 按钮3 and 按钮4
// until the download is complete. The window's file dialog (通用对话框1) is not defined: no
// operation uses it and the control kit has no kind for it.
std::vector<gui::WindowDef> CompanionWindows() {
    using enum gui::ControlKind;
    return {
        {.name = "companion",
         .title = "Corvale网盘文件专用下载器V2.0",
         .width = 416,
         .height = 265,
         .modal = false,
         .controls = {
             {.name = "标签1", .kind = Label, .rect = {18, 9, 398, 24}, .text = "文件名：加载中……"},
             {.name = "标签2",
              .kind = Label,
              .rect = {18, 31, 392, 24},
              .text = "文件大小：加载中……"},
             {.name = "标签3",
              .kind = Label,
              .rect = {18, 54, 399, 24},
              .text = "文件MD5：加载中……"},
             {.name = "标签4", .kind = Label, .rect = {17, 77, 103, 24}, .text = "下载进度(1%)"},
             {.name = "标签8", .kind = Label, .rect = {125, 76, 376, 24}, .text = "下载速度(KB/s)"},
             {.name = "进度条1", .kind = ProgressBar, .rect = {18, 104, 382, 24}},
             {.name = "标签5", .kind = Label, .rect = {17, 131, 103, 24}, .text = "文件保存位置："},
             {.name = "编辑框1", .kind = Edit, .rect = {16, 156, 330, 26}},
             {.name = "按钮2", .kind = Button, .rect = {352, 156, 47, 26}, .text = "..."},
             {.name = "按钮1",
              .kind = Button,
              .rect = {16, 192, 88, 32},
              .text = "开始下载",
              .enabled = false},
             {.name = "按钮3",
              .kind = Button,
              .rect = {112, 192, 88, 32},
              .text = "打开文件",
              .enabled = false},
             {.name = "按钮4",
              .kind = Button,
              .rect = {208, 192, 120, 32},
              .text = "打开文件目录",
              .enabled = false},
             {.name = "时钟1", .kind = Timer, .interval = 0},
         }}};
}

}  // namespace corvale::companion
