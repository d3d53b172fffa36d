/*
 * Fills the main window's tab pages from the service and serves the withdrawal records window.
 * Each Show function fetches its page, reads the marker fields it needs from the window, passes
 * both to a reader in tab_page_readers and writes the results into controls. ShowSettings is the
 * only place that sets app.settingsRead, which SettingsWereRead checks before the settings
 * controls send anything. Withdrawal records travel through app.lists.withdrawalRecords from
 * ShowWithdrawal to ShowWithdrawalRecords.
 */
#include "account/tab_pages.h"

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

#include "account/tab_page_readers.h"
#include "controls/names.h"
#include "files/file_list.h"
#include "platform/desktop/files.h"
#include "shell/app.h"
#include "shell/invite_text.h"
#include "shell/messages.h"
#include "text/charset.h"
#include "text/regex.h"
#include "text/text.h"

namespace corvale::account {

namespace main_window = controls::main_window;
namespace records_window = controls::records_window;
namespace {

using shell::App;

// The tab control is asked at each call, so a page change during an earlier section's fetch
// decides which later sections run.
bool OnPage(const App& app, main_window::Page page) {
    return app.ui.currentPage(main_window::kWindow, main_window::kTabs) == page;
}

// Reads any box of the main window by name, the hidden marker fields included, at the moment of
// use.
std::string Field(const App& app, const char* name) {
    return app.ui.text(main_window::kWindow, name);
}

// The get/ scripts answer in UTF-8; everything is looked up in GBK. Empty when the fetch or the
// conversion failed.
std::string FetchUtf8Page(App& app, const std::string& script) {
    const std::string page =
        app.fetchPageText(app.config.serviceBaseUrl + script + app.session.accountKey());
    return text::ConvertCharset(page, "UTF-8", "GBK");
}

// A file:// address with every byte outside the unreserved set percent-encoded, so that any
// folder name makes a valid address (and plain ASCII, which every front end reads alike).
std::string FileUrl(const std::filesystem::path& file) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Each byte is taken unsigned, so GBK bytes of 0x80 and above reach isalnum as valid values
    // and index kHex correctly.
    for (unsigned char byte : file.string()) {
        if (std::isalnum(byte) || byte == '/' || byte == '-' || byte == '_' || byte == '.' ||
            byte == '~') {
            url += static_cast<char>(byte);
        } else {
            url += '%';
            // The high nibble, then the low one: a space (0x20) gives "%20", and a byte 0xB5 gives
            // "%B5".
            url += kHex[byte >> 4];
            url += kHex[byte & 0xF];
        }
    }
    return url;
}

void ShowInvite(App& app) {
    // Builds the invite text from the base address and the member id alone; no request is sent.
    app.ui.setText(main_window::kWindow, main_window::kInviteText,
                   shell::InviteText(app.config.serviceBaseUrl, app.session.memberId()));
}

void ShowAnnouncements(App& app) {
    // Unlike the get/ scripts, guanli.php is fetched without the UTF-8 to GBK conversion.
    const std::string page = app.fetchPageText(app.config.serviceBaseUrl + "guanli.php");
    app.ui.setText(main_window::kWindow, main_window::kAnnouncements,
                   text::TextBetween(page, Field(app, main_window::kAnnouncementsStartMarker),
                                     Field(app, main_window::kAnnouncementsEndMarker)));
    // The box first receives the raw HTML cut out of the page, then the same reduction to text as
    // 按钮20 runs on it in place.
    AnnouncementsToPlainText(app);
}

// The profile page is shown as the service wrote it, from a local copy in the private
// temporary folder; a failed write leaves the view on the previous copy.
void ShowProfile(App& app) {
    const std::string page = FetchUtf8Page(app, "get/cs1.php?pid=");
    // Without a private temp folder no copy is written and the view is not pointed anywhere, but
    // the label lines below are still filled.
    if (!app.folders.temp.empty()) {
        const std::filesystem::path copy = app.folders.temp / "1.htm";
        desktop::WriteFileAtomically(copy, page);
        app.ui.setUrl(main_window::kWindow, main_window::kProfileView, FileUrl(copy));
    }
    // An empty page is read as well: the lines then take the "mode off" case and whatever
    // TextBetween gives for missing markers.
    const ProfileLines lines = ReadProfilePage(page);
    app.ui.setText(main_window::kWindow, main_window::kEarningModeLine, lines.earningMode);
    app.ui.setText(main_window::kWindow, main_window::kPlanLine, lines.plan);
    app.ui.setText(main_window::kWindow, main_window::kTotalsLine, lines.totals);
    app.ui.setText(main_window::kWindow, main_window::kTodayLine, lines.today);
    app.ui.setText(main_window::kWindow, main_window::kInvitesLine, lines.invites);
}

void ShowSecurityState(App& app) {
    const std::string page = FetchUtf8Page(app, "get/aq.php?pid=");
    const std::optional<SecurityState> state =
        ReadSecurityPage(page, Field(app, main_window::kSecurityQuestionMarker));
    if (!state) return;  // nothing known: the form stays as it is
    // An unset question leaves the question and answer boxes and their button as they were.
    if (!state->questionSet) {
        app.ui.setText(main_window::kWindow, main_window::kSecurityState,
                       text::Gbk("密保状态：还没有设置，危险！"));
        return;
    }
    app.ui.setText(main_window::kWindow, main_window::kSecurityState,
                   text::Gbk("密保状态：已设置！"));
    app.ui.setText(main_window::kWindow, main_window::kSecurityQuestion, state->question);
    // The answer box shows a placeholder, not the answer. Both boxes become read-only and 按钮8 is
    // disabled, and nothing in this file undoes that.
    app.ui.setText(main_window::kWindow, main_window::kSecurityAnswer,
                   text::Gbk("******已设置，请牢记******"));
    app.ui.setReadOnly(main_window::kWindow, main_window::kSecurityQuestion, true);
    app.ui.setReadOnly(main_window::kWindow, main_window::kSecurityAnswer, true);
    app.ui.setEnabled(main_window::kWindow, main_window::kSetSecurityQuestion, false);
}

void ShowWithdrawal(App& app) {
    const std::string page = FetchUtf8Page(app, "get/tx.php?pid=");
    const WithdrawalMarkers markers{Field(app, main_window::kPayoutAccountMarker),
                                    Field(app, main_window::kPayeeNameMarker),
                                    Field(app, main_window::kPayoutEmailMarker),
                                    Field(app, main_window::kWithdrawalRecordPattern)};
    WithdrawalPage read = ReadWithdrawalPage(page, markers);
    app.ui.setText(main_window::kWindow, main_window::kPaidLine, read.paidLine);
    // On an unlocked page the payout boxes and 按钮9 stay editable with whatever they hold.
    if (!read.locked) return;
    app.ui.setEnabled(main_window::kWindow, main_window::kSetPayoutAccount, false);
    app.ui.setText(main_window::kWindow, main_window::kSetPayoutAccount, text::Gbk("已锁定"));
    app.ui.setText(main_window::kWindow, main_window::kPayoutAccount, read.account);
    // The confirmation box gets the same account, so the two boxes stay equal.
    app.ui.setText(main_window::kWindow, main_window::kPayoutAccountAgain, read.account);
    app.ui.setText(main_window::kWindow, main_window::kPayeeName, read.holder);
    app.ui.setText(main_window::kWindow, main_window::kPayoutEmail, read.email);
    for (const char* box : {main_window::kPayoutAccount, main_window::kPayoutAccountAgain,
                            main_window::kPayeeName, main_window::kPayoutEmail}) {
        app.ui.setReadOnly(main_window::kWindow, box, true);
    }
    // One page's records replace the list in one step: loaders that overlap leave either an
    // empty list or one whole page of records, never a part of one or two copies.
    app.lists.withdrawalRecords.set(std::move(read.records));
}

void ShowSettings(App& app) {
    const std::string page = FetchUtf8Page(app, "get/sz.php?pid=");
    // Nothing known: the controls keep what the service said last, or what they never sent.
    if (page.empty()) return;
    const SettingsMarkers markers{Field(app, main_window::kForcedChargeMarker),
                                  Field(app, main_window::kEarningModeMarker),
                                  Field(app, main_window::kAdvertisingMarker),
                                  Field(app, main_window::kNameVisibilityLineMarker),
                                  Field(app, main_window::kNameVisibilityMarker),
                                  Field(app, main_window::kCountVisibilityLineMarker),
                                  Field(app, main_window::kCountVisibilityMarker),
                                  Field(app, main_window::kAccessPasswordMarker),
                                  Field(app, main_window::kNoticeMarker)};
    const SettingsPage read = ReadSettingsPage(page, markers);
    // A modeSelection of -1 leaves no item selected, which makes ApplyDownloadMode compute mode 0
    // and send nothing.
    app.ui.setSelection(main_window::kWindow, main_window::kDownloadMode, read.modeSelection);
    app.ui.setText(main_window::kWindow, main_window::kForcedChargeSwitch,
                   read.forcedChargeCaption);
    app.ui.setText(main_window::kWindow, main_window::kEarningModeSwitch, read.earningCaption);
    app.ui.setText(main_window::kWindow, main_window::kAdvertisingSwitch, read.advertisingCaption);
    app.ui.setText(main_window::kWindow, main_window::kNameVisibilityLine, read.nameLine);
    app.ui.setText(main_window::kWindow, main_window::kNameVisibilitySwitch, read.nameCaption);
    app.ui.setText(main_window::kWindow, main_window::kCountVisibilityLine, read.countLine);
    app.ui.setText(main_window::kWindow, main_window::kCountVisibilitySwitch, read.countCaption);
    app.ui.setText(main_window::kWindow, main_window::kAccessPassword, read.accessPassword);
    app.ui.setText(main_window::kWindow, main_window::kNotice, read.notice);
    // Set only after every control holds the service's values, and never cleared here. A later
    // failed read therefore keeps the flag and the values read earlier.
    app.settingsRead = true;
}

}  // namespace

void LoadTabPage(App& app) {
    if (OnPage(app, main_window::kInvitePage)) ShowInvite(app);
    if (OnPage(app, main_window::kAnnouncementsPage)) ShowAnnouncements(app);
    // The file list section runs through files::LoadFileList, on this same worker thread.
    if (OnPage(app, main_window::kManageFilesPage)) files::LoadFileList(app);
    if (OnPage(app, main_window::kProfilePage)) ShowProfile(app);
    if (OnPage(app, main_window::kSecurityPage)) ShowSecurityState(app);
    // The records are emptied on every run, before the withdrawal section. After a change to any
    // other page, the records window shows nothing until 佣金提现 is loaded again.
    app.lists.withdrawalRecords.set({});
    if (OnPage(app, main_window::kWithdrawalPage)) ShowWithdrawal(app);
    if (OnPage(app, main_window::kSettingsPage)) ShowSettings(app);
}

// Only opens the window; its text is appended by ShowWithdrawalRecords once the window is created.
void OpenWithdrawalRecords(App& app) { app.ui.showModal(records_window::kWindow); }

void ShowWithdrawalRecords(App& app) {
    // The box is not cleared first, so each record is appended after whatever it already holds.
    for (const std::string& record : app.lists.withdrawalRecords.get()) {
        app.ui.appendText(records_window::kWindow, records_window::kRecords, record + "\r\n");
    }
}

bool SettingsWereRead(App& app) {
    // The message appears only when the flag is still false; the flag is then returned unchanged.
    if (!app.settingsRead) TellSettingsNotRead(app);
    return app.settingsRead;
}

void TellSettingsNotRead(App& app) {
    shell::ShowMessage(app.ui, text::Gbk("无法读取网盘设置，请检查网络后重新打开本页！"));
}

void AnnouncementsToPlainText(App& app) {
    // The box is read back, converted with HtmlToText and written again; a second run converts
    // text that is already plain.
    app.ui.setText(
        main_window::kWindow, main_window::kAnnouncements,
        text::HtmlToText(app.ui.text(main_window::kWindow, main_window::kAnnouncements)));
}

}  // namespace corvale::account
