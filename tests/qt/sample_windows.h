#pragma once
// A small program's windows with a control of every kind, laid out to show each way a control can
// be hidden: at the right or bottom edge of the window, beyond the edge of its tab control, or
// marked invisible.

#include <vector>

#include "platform/gui/definition.h"

namespace corvale::qt::testing {

// "main" (400 x 300, the start window) and "modal" (200 x 120, modal, one button).
std::vector<gui::WindowDef> SampleWindows();

}  // namespace corvale::qt::testing
