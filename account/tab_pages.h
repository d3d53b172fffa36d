#pragma once
// The loader of the main window's tab pages and the withdrawal records window.
//
// LoadTabPage runs on a worker thread of its own per page change of 选择夹1; several may run at
// once. Before each section it reads the current page anew and runs the section only when it
// matches, so one run normally fills exactly one page:
//   下线推广 (3) invite text · 网盘公告 (7) announcements · 管理文件 (1) file list ·
//   个人信息 (2) profile · 帐号安全 (4) security state · [records emptied on every run] ·
//   佣金提现 (5) withdrawal account and records · 网盘设置 (6) settings.
// "上传文件" (0) and "文件搜索" (8) send nothing. Every marker and the record pattern are read
// from their hidden fields at each use. A security or settings page that could not be read
// changes nothing on its page.

namespace corvale::shell {
class App;
}

namespace corvale::account {

// 选择夹1 page changed. Blocking; any thread (a worker, as bound).
void LoadTabPage(shell::App& app);

// 按钮10 "提现记录": opens the records window modally. Window thread.
void OpenWithdrawalRecords(shell::App& app);

// Records window created: appends each of WithdrawalRecords, each followed by "\r\n", to its
// 编辑框1. Window thread.
void ShowWithdrawalRecords(shell::App& app);

// 按钮20: reduces the announcement box 编辑框33 to plain text in place (also the last step of
// the announcements section). Any thread.
void AnnouncementsToPlainText(shell::App& app);

// For the controls of "网盘设置" that send what the settings page showed: true once the page
// has been read from the service. Until then (a read that failed changes nothing on the page)
// tells the member that the settings could not be read, and the caller sends nothing. Window
// thread.
bool SettingsWereRead(shell::App& app);
// The message of SettingsWereRead.
void TellSettingsNotRead(shell::App& app);

}  // namespace corvale::account
