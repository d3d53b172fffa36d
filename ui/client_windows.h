#pragma once
// The client's seven windows, named as the driver and the event table name them: "main",
// "login", "register", "folder", "qq", "records", "download". Texts that depend on the build's
// configuration (the invite link, the upload account) are taken from config; everything else is
// fixed. The QQ window's web view gets its address from the program when the window is created.

#include <vector>

#include "platform/gui/definition.h"
#include "shell/config.h"

namespace corvale::ui {

std::vector<gui::WindowDef> ClientWindows(const shell::Config& config);

}  // namespace corvale::ui
