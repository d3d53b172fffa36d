#pragma once
// The longer fixed texts of the client's windows: the terms shown before registering, the payout
// terms on the withdrawal page and the explanations beside the settings switches. UTF-8, lines
// ended by CR LF; every character has a GBK form.

#include <string>

namespace corvale::ui {

// Register window 编辑框4: the terms a new member accepts with "注册".
std::string TermsOfUseText();
// Main window 编辑框9 (page "佣金提现"): how and when earnings are paid out.
std::string PayoutTermsText();
// Main window 标签29, 标签36, 标签37 (page "网盘设置"): what the switches beside them change.
std::string ForcedChargeExplanation();
std::string EarningModeExplanation();
std::string AdvertisingModeExplanation();

}  // namespace corvale::ui
