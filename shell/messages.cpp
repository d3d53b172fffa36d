/*
 * Both boxes share the GBK caption. ShowMessage ignores the answer, while AskYesNo compares it
 * with Yes, so any other answer gives false.
 */
#include "shell/messages.h"

#include <string>

#include "text/charset.h"

namespace corvale::shell {

void ShowMessage(gui::Ui& ui, std::string_view gbkText) {
    ui.messageBox(std::string(gbkText), text::Gbk("信息："), gui::MsgButtons::Ok);
}

bool AskYesNo(gui::Ui& ui, std::string_view gbkText) {
    return ui.messageBox(std::string(gbkText), text::Gbk("信息："), gui::MsgButtons::YesNo) ==
           gui::Answer::Yes;
}

}  // namespace corvale::shell
