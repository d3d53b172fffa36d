#include "account/tab_pages.h"

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

#include "account/tab_page_readers.h"
#include "files/file_list.h"
#include "platform/desktop/files.h"
#include "shell/app.h"
#include "text/charset.h"
#include "text/regex.h"
#include "text/text.h"

namespace corvale::account {
namespace {

using shell::App;

enum Page {
    kManageFiles = 1,
    kProfile = 2,
    kInvite = 3,
    kSecurity = 4,
    kWithdrawal = 5,
    kSettings = 6,
    kAnnouncements = 7,
};

bool OnPage(const App& app, Page page) { return app.ui.currentPage("main", "选择夹1") == page; }

std::string Field(const App& app, const char* name) { return app.ui.text("main", name); }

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
    for (unsigned char byte : file.string()) {
        if (std::isalnum(byte) || byte == '/' || byte == '-' || byte == '_' || byte == '.' ||
            byte == '~') {
            url += static_cast<char>(byte);
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0xF];
        }
    }
    return url;
}

void ShowInvite(App& app) {
    app.ui.setText("main", "编辑框4",
                   InviteText(app.config.serviceBaseUrl, app.session.memberId()));
}

void ShowAnnouncements(App& app) {
    const std::string page = app.fetchPageText(app.config.serviceBaseUrl + "guanli.php");
    app.ui.setText("main", "编辑框33",
                   text::TextBetween(page, Field(app, "编辑框31"), Field(app, "编辑框32")));
    AnnouncementsToPlainText(app);
}

// The profile page is shown as the service wrote it, from a local copy in the private
// temporary folder; a failed write leaves the view on the previous copy.
void ShowProfile(App& app) {
    const std::string page = FetchUtf8Page(app, "get/cs1.php?pid=");
    if (!app.folders.temp.empty()) {
        const std::filesystem::path copy = app.folders.temp / "1.htm";
        desktop::WriteFileAtomically(copy, page);
        app.ui.setUrl("main", "超文本浏览框2", FileUrl(copy));
    }
    const ProfileLines lines = ReadProfilePage(page);
    app.ui.setText("main", "标签12", lines.earningMode);
    app.ui.setText("main", "标签13", lines.plan);
    app.ui.setText("main", "标签14", lines.totals);
    app.ui.setText("main", "标签15", lines.today);
    app.ui.setText("main", "标签16", lines.invites);
}

void ShowSecurityState(App& app) {
    const std::string page = FetchUtf8Page(app, "get/aq.php?pid=");
    const std::optional<SecurityState> state = ReadSecurityPage(page, Field(app, "编辑框8"));
    if (!state) return;  // nothing known: the form stays as it is
    if (!state->questionSet) {
        app.ui.setText("main", "标签21", text::Gbk("密保状态：还没有设置，危险！"));
        return;
    }
    app.ui.setText("main", "标签21", text::Gbk("密保状态：已设置！"));
    app.ui.setText("main", "编辑框6", state->question);
    app.ui.setText("main", "编辑框7", text::Gbk("******已设置，请牢记******"));
    app.ui.setReadOnly("main", "编辑框6", true);
    app.ui.setReadOnly("main", "编辑框7", true);
    app.ui.setEnabled("main", "按钮8", false);
}

void ShowWithdrawal(App& app) {
    const std::string page = FetchUtf8Page(app, "get/tx.php?pid=");
    const WithdrawalMarkers markers{Field(app, "编辑框14"), Field(app, "编辑框15"),
                                    Field(app, "编辑框16"), Field(app, "编辑框17")};
    WithdrawalPage read = ReadWithdrawalPage(page, markers);
    app.ui.setText("main", "标签28", read.paidLine);
    if (!read.locked) return;
    app.ui.setEnabled("main", "按钮9", false);
    app.ui.setText("main", "按钮9", text::Gbk("已锁定"));
    app.ui.setText("main", "编辑框10", read.account);
    app.ui.setText("main", "编辑框11", read.account);
    app.ui.setText("main", "编辑框12", read.holder);
    app.ui.setText("main", "编辑框13", read.email);
    for (const char* box : {"编辑框10", "编辑框11", "编辑框12", "编辑框13"}) {
        app.ui.setReadOnly("main", box, true);
    }
    // One page's records replace the list in one step: loaders that overlap leave either an
    // empty list or one whole page of records, never a part of one or two copies.
    app.withdrawalRecords.set(std::move(read.records));
}

void ShowSettings(App& app) {
    const std::string page = FetchUtf8Page(app, "get/sz.php?pid=");
    const SettingsMarkers markers{
        Field(app, "编辑框30"), Field(app, "编辑框18"), Field(app, "编辑框19"),
        Field(app, "编辑框20"), Field(app, "编辑框21"), Field(app, "编辑框22"),
        Field(app, "编辑框23"), Field(app, "编辑框26"), Field(app, "编辑框27")};
    const SettingsPage read = ReadSettingsPage(page, markers);
    app.ui.setSelection("main", "组合框2", read.modeSelection);
    app.ui.setText("main", "按钮19", read.forcedChargeCaption);
    app.ui.setText("main", "按钮11", read.earningCaption);
    app.ui.setText("main", "按钮12", read.advertisingCaption);
    app.ui.setText("main", "标签30", read.nameLine);
    app.ui.setText("main", "按钮13", read.nameCaption);
    app.ui.setText("main", "标签31", read.countLine);
    app.ui.setText("main", "按钮14", read.countCaption);
    app.ui.setText("main", "编辑框24", read.accessPassword);
    app.ui.setText("main", "编辑框25", read.notice);
}

}  // namespace

void LoadTabPage(App& app) {
    if (OnPage(app, kInvite)) ShowInvite(app);
    if (OnPage(app, kAnnouncements)) ShowAnnouncements(app);
    if (OnPage(app, kManageFiles)) files::LoadFileList(app);
    if (OnPage(app, kProfile)) ShowProfile(app);
    if (OnPage(app, kSecurity)) ShowSecurityState(app);
    app.withdrawalRecords.set({});
    if (OnPage(app, kWithdrawal)) ShowWithdrawal(app);
    if (OnPage(app, kSettings)) ShowSettings(app);
}

void OpenWithdrawalRecords(App& app) { app.ui.showModal("records"); }

void ShowWithdrawalRecords(App& app) {
    for (const std::string& record : app.withdrawalRecords.get()) {
        app.ui.appendText("records", "编辑框1", record + "\r\n");
    }
}

void AnnouncementsToPlainText(App& app) {
    app.ui.setText("main", "编辑框33", text::HtmlToText(app.ui.text("main", "编辑框33")));
}

}  // namespace corvale::account
