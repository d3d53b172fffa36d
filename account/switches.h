#pragma once
// The switches of the tab page "网盘设置": five buttons whose caption states the current setting
// (loaded by LoadTabPage) and the download mode of 组合框2. A click sends the opposite of what
// the caption says and then shows the new state in the caption (and, for the two visibility
// switches, in the line beside the button); the server's answer is not examined. A request that
// failed changes no caption and tells the member the setting was not saved. Until the settings
// page has been read from the service, nothing is sent (SettingsWereRead).
//
// All are click handlers on the window thread; the request pumps window events meanwhile.

namespace corvale::shell {
class App;
}

namespace corvale::account {

void SwitchForcedCharge(shell::App& app);     // 按钮19, post/sz8.php, btnxa2
void SwitchEarningMode(shell::App& app);      // 按钮11, post/sz1.php, btn3
void SwitchAdvertising(shell::App& app);      // 按钮12, post/sz3.php, btn2 (enhanced / normal)
void SwitchNameVisibility(shell::App& app);   // 按钮13 and 标签30, post/sz2.php, btn2
void SwitchCountVisibility(shell::App& app);  // 按钮14 and 标签31, post/sz.php, btn2

// 按钮22 "重置": GET post/szx.php?zh=KEY&lx=N with N = 组合框2's item + 1, then "设置成功！";
// nothing is sent while no item is selected (the page named no mode).
void ApplyDownloadMode(shell::App& app);

}  // namespace corvale::account
