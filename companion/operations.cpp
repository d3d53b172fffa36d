#include "companion/operations.h"

#include <system_error>

#include "companion/companion_app.h"
#include "companion/names.h"
#include "controls/names.h"
#include "shell/transfer_words.h"
#include "text/charset.h"
#include "text/html_references.h"
#include "text/text.h"

namespace corvale::companion {

namespace companion_window = controls::companion_window;
namespace {

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The member's Desktop folder may not exist yet: the first download into it creates it.
void CreateDesktopIfTarget(const CompanionApp& app, const std::string& gbkTarget) {
    const std::filesystem::path target = FileSystemPath(gbkTarget);
    if (target.empty() || target.parent_path() != app.desktop) return;
    std::error_code ignored;
    std::filesystem::create_directories(app.desktop, ignored);
}

}  // namespace

void LoadFileInfo(CompanionApp& app) {
    FileInfo info;
    info.fileId = FileIdFromName(app.selfName);
    const std::string page = text::CutAtNul(
        app.engine.FetchPage(app.config.serviceBaseUrl + "ym.php?pid=" + info.fileId));

    app.ui.setText(companion_window::kWindow, companion_window::kFileNameLine,
                   text::Gbk("文件名：") +
                       text::DecodeCharacterReferences(text::TextBetween(page, "<h2>", "</h2>")));
    info.saveName = SafeSaveName(
        text::DecodeCharacterReferences(text::TextBetween(page, text::Gbk("下载地址："), "<")));
    // What follows "大小" on the page (normally a colon and the size) comes right after "文件大小".
    app.ui.setText(companion_window::kWindow, companion_window::kFileSizeLine,
                   text::Gbk("文件大小") + text::TextBetween(page, text::Gbk("大小"), "&nbsp;"));
    info.expectedMd5 = text::TextBetween(page, "MD5:", "<");
    app.ui.setText(companion_window::kWindow, companion_window::kChecksumLine,
                   text::Gbk("文件MD5：") + info.expectedMd5);
    info.downloadUrl = app.config.downloadBaseUrl + "zalei/yunxz1.php?pid=" + info.fileId;

    const std::string desktop = GbkPath(app.desktop);
    // A Desktop without a GBK name is left for the member to choose a folder (按钮2).
    if (!desktop.empty())
        app.ui.setText(companion_window::kWindow, companion_window::kSavePath,
                       WithSlash(desktop) + info.saveName);
    app.setFileInfo(std::move(info));
    app.ui.setEnabled(companion_window::kWindow, companion_window::kStart, true);
}

void ChooseSaveFolder(CompanionApp& app) {
    const std::string folder = app.ui.browseFolder(text::Gbk("请选择一个文件夹"));
    if (folder.empty()) return;
    app.ui.setText(companion_window::kWindow, companion_window::kSavePath,
                   text::ReplaceAll(folder + "/" + app.fileInfo().saveName, "//", "/"));
}

namespace {

// Facility thread (the task's end). The checks stop, the line says why and whether the start
// button continues, and the button is there to do so.
void TellFailure(CompanionApp& app, const transfer::DownloadOutcome& outcome) {
    app.failureShown = true;  // a check still under way leaves the line alone
    app.ui.setInterval(companion_window::kWindow, companion_window::kCheckTimer, 0);
    std::string said = text::Gbk("下载失败：") + shell::DownloadFaultText(outcome);
    if (outcome.continuable) said += text::Gbk("，点击“开始下载”继续");
    app.ui.setText(companion_window::kWindow, companion_window::kProgressLine, said);
    app.ui.setEnabled(companion_window::kWindow, companion_window::kStart, true);
}

}  // namespace

void StartCompanionDownload(CompanionApp& app) {
    app.failureShown = false;
    app.task.remoteUrl = app.fileInfo().downloadUrl;
    app.task.localPath = app.ui.text(companion_window::kWindow, companion_window::kSavePath);
    // The end notice closes the activity that lets the driver's `wait` see the download; every
    // notice is answered 0, so a taken name makes the facility pick another.
    app.task.onNotice = [&app](int code, const transfer::TaskParam&, double) {
        if (code == transfer::NoticeEnded) {
            const transfer::DownloadOutcome outcome = app.download.LastOutcome();
            if (!outcome.complete) TellFailure(app, outcome);
            app.ui.endActivity();
        }
        return 0;
    };
    CreateDesktopIfTarget(app, app.task.localPath);
    app.ui.setInterval(companion_window::kWindow, companion_window::kCheckTimer, 2000);
    app.ui.beginActivity();
    if (!app.download.Start(app.task)) app.ui.endActivity();
    app.ui.setEnabled(companion_window::kWindow, companion_window::kStart, false);
}

void OpenSavedFile(CompanionApp& app) {
    app.ui.openTarget(app.ui.text(companion_window::kWindow, companion_window::kSavePath), "open");
}

void OpenSavedFolder(CompanionApp& app) { app.ui.openTarget(app.savedFolder(), "explore"); }

void StopCompanionDownload(CompanionApp& app) { app.download.Stop(); }

void BindCompanionEvents(CompanionApp& app) {
    using gui::EventKind;
    auto onWindowThread = [&app](void (*operation)(CompanionApp&)) {
        return [&app, operation] { operation(app); };
    };
    auto onWorker = [&app](void (*operation)(CompanionApp&)) {
        return [&app, operation] { app.ui.startWorker([&app, operation] { operation(app); }); };
    };
    app.ui.on(companion_window::kWindow, "", EventKind::Created, onWorker(LoadFileInfo));
    app.ui.on(companion_window::kWindow, companion_window::kChooseFolder, EventKind::Click,
              onWindowThread(ChooseSaveFolder));
    app.ui.on(companion_window::kWindow, companion_window::kStart, EventKind::Click,
              onWindowThread(StartCompanionDownload));
    app.ui.on(companion_window::kWindow, companion_window::kCheckTimer, EventKind::Tick,
              onWorker(CheckCompanionDownload));
    app.ui.on(companion_window::kWindow, companion_window::kOpenFile, EventKind::Click,
              onWindowThread(OpenSavedFile));
    app.ui.on(companion_window::kWindow, companion_window::kOpenFolder, EventKind::Click,
              onWindowThread(OpenSavedFolder));
    app.ui.on(companion_window::kWindow, "", EventKind::Destroyed,
              onWindowThread(StopCompanionDownload));
}

}  // namespace corvale::companion
