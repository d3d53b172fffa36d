#pragma once
// The companion downloader's one window, "companion", its start window.

#include <vector>

#include "platform/gui/definition.h"

namespace corvale::companion {

std::vector<gui::WindowDef> CompanionWindows();

}  // namespace corvale::companion
