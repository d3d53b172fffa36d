#include "companion/operations.h"

#include <system_error>

#include "companion/companion_app.h"
#include "companion/names.h"
#include "text/charset.h"
#include "text/text.h"

namespace corvale::companion {
namespace {

constexpr char kWindow[] = "companion";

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

    app.ui.setText(kWindow, "标签1",
                   text::Gbk("文件名：") + text::TextBetween(page, "<h2>", "</h2>"));
    info.saveName = SafeSaveName(text::TextBetween(page, text::Gbk("下载地址："), "<"));
    // What follows "大小" on the page (normally a colon and the size) comes right after "文件大小".
    app.ui.setText(kWindow, "标签2",
                   text::Gbk("文件大小") + text::TextBetween(page, text::Gbk("大小"), "&nbsp;"));
    info.expectedMd5 = text::TextBetween(page, "MD5:", "<");
    app.ui.setText(kWindow, "标签3", text::Gbk("文件MD5：") + info.expectedMd5);
    info.downloadUrl = app.config.downloadBaseUrl + "zalei/yunxz1.php?pid=" + info.fileId;

    const std::string desktop = GbkPath(app.desktop);
    // A Desktop without a GBK name is left for the member to choose a folder (按钮2).
    if (!desktop.empty()) app.ui.setText(kWindow, "编辑框1", WithSlash(desktop) + info.saveName);
    app.setFileInfo(std::move(info));
    app.ui.setEnabled(kWindow, "按钮1", true);
}

void ChooseSaveFolder(CompanionApp& app) {
    const std::string folder = app.ui.browseFolder(text::Gbk("请选择一个文件夹"));
    if (folder.empty()) return;
    app.ui.setText(kWindow, "编辑框1",
                   text::ReplaceAll(folder + "/" + app.fileInfo().saveName, "//", "/"));
}

void StartCompanionDownload(CompanionApp& app) {
    app.task.remoteUrl = app.fileInfo().downloadUrl;
    app.task.localPath = app.ui.text(kWindow, "编辑框1");
    // The end notice closes the activity that lets the driver's `wait` see the download; every
    // notice is answered 0, so a taken name makes the facility pick another.
    app.task.onNotice = [&app](int code, const transfer::TaskParam&, double) {
        if (code == transfer::NoticeEnded) app.ui.endActivity();
        return 0;
    };
    CreateDesktopIfTarget(app, app.task.localPath);
    app.ui.setInterval(kWindow, "时钟1", 2000);
    app.ui.beginActivity();
    if (!app.download.Start(app.task)) app.ui.endActivity();
    app.ui.setEnabled(kWindow, "按钮1", false);
}

void OpenSavedFile(CompanionApp& app) {
    app.ui.openTarget(app.ui.text(kWindow, "编辑框1"), "open");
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
    app.ui.on(kWindow, "", EventKind::Created, onWorker(LoadFileInfo));
    app.ui.on(kWindow, "按钮2", EventKind::Click, onWindowThread(ChooseSaveFolder));
    app.ui.on(kWindow, "按钮1", EventKind::Click, onWindowThread(StartCompanionDownload));
    app.ui.on(kWindow, "时钟1", EventKind::Tick, onWorker(CheckCompanionDownload));
    app.ui.on(kWindow, "按钮3", EventKind::Click, onWindowThread(OpenSavedFile));
    app.ui.on(kWindow, "按钮4", EventKind::Click, onWindowThread(OpenSavedFolder));
    app.ui.on(kWindow, "", EventKind::Destroyed, onWindowThread(StopCompanionDownload));
}

}  // namespace corvale::companion
