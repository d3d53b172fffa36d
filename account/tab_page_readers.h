#pragma once
// Readers of the account pages the tab pages of the main window show: pure functions from page
// text (GBK, already converted from the service's UTF-8 where the page comes in UTF-8) and the
// markers and patterns of the hidden fields to the texts the controls receive, each with its
// character references decoded (a notice holding "&lt;" shows and is sent back as "<"). A
// missing marker gives what TextBetween gives for it. Thread-safe: each call compiles its own
// pattern.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvale::account {

// Page "个人信息": the lines of 标签12 to 标签16.
struct ProfileLines {
    std::string earningMode;  // 标签12
    std::string plan;         // 标签13
    std::string totals;       // 标签14
    std::string today;        // 标签15
    std::string invites;      // 标签16
};
ProfileLines ReadProfilePage(std::string_view page);

// Page "帐号安全".
struct SecurityState {
    bool questionSet = false;
    std::string question;  // the page's question (after the marker of 编辑框8); "" when not set
};
// nullopt when the page is empty: the fetch (or its conversion) failed, so nothing is known and
// nothing on the page may change. A page without "还没有设置，危险！" has the question set.
std::optional<SecurityState> ReadSecurityPage(std::string_view page,
                                              std::string_view questionMarker);

// Page "佣金提现".
struct WithdrawalMarkers {
    std::string account;        // 编辑框14
    std::string holder;         // 编辑框15
    std::string email;          // 编辑框16
    std::string recordPattern;  // 编辑框17, a regular expression
};
struct WithdrawalPage {
    std::string paidLine;  // 标签28
    bool locked = false;   // the page says "已锁定": the payout account is set and fixed
    // The fields below are read only from a locked page; otherwise they stay empty.
    std::string account;
    std::string holder;
    std::string email;
    std::vector<std::string> records;  // one text per past withdrawal, in page order
};
WithdrawalPage ReadWithdrawalPage(std::string_view page, const WithdrawalMarkers& markers);

// Page "网盘设置". Each caption is the text after its marker up to the next "<".
struct SettingsMarkers {
    std::string forcedCharge;    // 编辑框30 -> 按钮19
    std::string earning;         // 编辑框18 -> 按钮11
    std::string advertising;     // 编辑框19 -> 按钮12
    std::string nameLine;        // 编辑框20 -> 标签30
    std::string nameSwitch;      // 编辑框21 -> 按钮13
    std::string countLine;       // 编辑框22 -> 标签31
    std::string countSwitch;     // 编辑框23 -> 按钮14
    std::string accessPassword;  // 编辑框26 -> 编辑框24 (up to the next double quote)
    std::string notice;          // 编辑框27 -> 编辑框25
};
struct SettingsPage {
    // The number after "selected [" less one: the server's modes 1 to 4 are items 0 to 3 of
    // 组合框2; -1 (none) when the page names no mode.
    int modeSelection = -1;
    std::string forcedChargeCaption;
    std::string earningCaption;
    std::string advertisingCaption;
    std::string nameLine;
    std::string nameCaption;
    std::string countLine;
    std::string countCaption;
    std::string accessPassword;
    std::string notice;
};
SettingsPage ReadSettingsPage(std::string_view page, const SettingsMarkers& markers);

}  // namespace corvale::account
