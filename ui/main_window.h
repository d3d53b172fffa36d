#pragma once
// The client's main window "main": the tab control 选择夹1 with its nine pages, the hidden fields
// that hold the page markers, patterns and upload account, and the four pop-up menus.

#include "platform/gui/definition.h"
#include "shell/config.h"

namespace corvale::ui {

gui::WindowDef MainWindow(const shell::Config& config);

}  // namespace corvale::ui
