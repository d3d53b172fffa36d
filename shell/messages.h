#pragma once
// The client's message boxes: the caption "信息：", no icon, task-modal. Any thread; shown from a
// worker, a box blocks only that worker.

#include <string_view>

#include "platform/gui/ui.h"

namespace corvale::shell {

// An OK box with the GBK text; returns when it is answered.
void ShowMessage(gui::Ui& ui, std::string_view gbkText);

// A Yes/No box with the GBK text; true only for Yes.
bool AskYesNo(gui::Ui& ui, std::string_view gbkText);

}  // namespace corvale::shell
