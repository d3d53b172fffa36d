#include "updown/download_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "controls/names.h"
#include "shell/app.h"
#include "shell/transfer_words.h"
#include "text/charset.h"
#include "text/text.h"

namespace corvale::updown {

namespace download_window = controls::download_window;
namespace {

// The download target: the current directory as a GBK path ending in "/", so the facility
// names the file itself. Empty when the directory cannot be read or has no GBK form.
std::string CurrentDirectoryTarget() {
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    if (error) return {};
    bool ok = false;
    std::string gbk = text::FromUtf8(directory.string(), &ok);
    if (!ok || gbk.empty()) return {};
    if (gbk.back() != '/') gbk += '/';
    return gbk;
}

// The name of the file a task writes (GBK), without the part file's suffix; empty when it has
// no GBK form.
std::string FileNameOf(const std::filesystem::path& file) {
    std::string name = file.filename().string();
    if (name.ends_with(".part")) name.resize(name.size() - 5);
    bool ok = false;
    std::string gbk = text::FromUtf8(name, &ok);
    return ok ? gbk : std::string();
}

// What the window and the log say when a task has ended: the file it completed, or why it
// failed and whether the next start continues it.
std::string ResultText(const transfer::DownloadOutcome& outcome) {
    const std::string name = FileNameOf(outcome.file);
    if (outcome.complete) return text::Gbk("下载完成：") + name;
    std::string said = text::Gbk("下载失败：") + shell::DownloadFaultText(outcome);
    if (!name.empty()) said += text::Gbk("（") + name + text::Gbk("）");
    if (outcome.continuable) {
        said += text::Gbk("，再次点击“下载”可从") +
                std::to_string(shell::DonePercent(static_cast<double>(outcome.bytesDone),
                                                  static_cast<double>(outcome.size))) +
                text::Gbk("%处继续");
    }
    return said;
}

// bytes / size × 100, rounded half up; 0 while no size is known.
long long Percent(double bytes, double size) {
    if (std::fabs(size) <= 0.0000001) return 0;
    return static_cast<long long>(std::floor(bytes / size * 100.0 + 0.5));
}

}  // namespace

void OpenDownloadWindow(shell::App& app) { app.ui.show(download_window::kWindow); }

bool DownloadWindowMayClose(shell::App& app) {
    app.ui.hide(download_window::kWindow);
    return false;
}

void StartDownload(shell::App& app) {
    const std::string url =
        text::TrimSpaces(app.ui.text(download_window::kWindow, download_window::kAddress));
    const std::string target = CurrentDirectoryTarget();
    if (target.empty()) {
        std::fprintf(stderr,
                     "corvale: the current directory has no GBK name; nothing downloaded\n");
        return;
    }
    TaskParam task;
    app.downloads.task.update([&](TaskParam& param) {
        param.kind = transfer::TaskKind::Download;
        param.remoteUrl = url;
        param.localPath = target;
        param.connections = 3;
        param.connectTimeoutMs = 5000;
        param.sendTimeoutMs = 5001;
        param.receiveTimeoutMs = 10000;
        param.stopWaitMs = 1000;
        param.receiveBlockSize = 10240;
        param.onNotice = [&app](int code, const TaskParam& running, double value) {
            return OnDownloadNotice(app, code, running, value);
        };
        task = param;
    });
    // The activity ends with the task's end notice; a refused start raises none.
    app.ui.beginActivity();
    if (app.download.Running()) {
        app.ui.endActivity();  // one task at a time: the click does nothing
        return;
    }
    app.downloads.result.set({});
    app.downloads.resumedFrom = -1;
    if (!app.download.Start(task)) app.ui.endActivity();
}

void RefreshDownloadProgress(shell::App& app) {
    const std::string result = app.downloads.result.get();
    if (!result.empty() && !app.download.Running()) {
        app.ui.setText(download_window::kWindow, download_window::kProgressLine, result);
        app.ui.setProgress(download_window::kWindow, download_window::kProgress,
                           app.downloads.resultPercent.load());
        return;
    }
    const double size = app.downloads.fileSize.load();
    const long long percent = Percent(static_cast<double>(app.download.BytesTransferred()), size);
    std::string line = text::Gbk("已完成：") + std::to_string(percent) + "%";
    const double resumedFrom = app.downloads.resumedFrom.load();
    if (resumedFrom >= 0)
        line += text::Gbk("（") + shell::ContinuedFromText(resumedFrom, size) + text::Gbk("）");
    app.ui.setText(download_window::kWindow, download_window::kProgressLine, line);
    app.ui.setProgress(download_window::kWindow, download_window::kProgress,
                       static_cast<int>(std::clamp(percent, 0LL, 100LL)));
}

int OnDownloadNotice(shell::App& app, int code, const TaskParam& task, double value) {
    if (code == transfer::NoticeSize) app.downloads.fileSize = value;
    if (code == transfer::NoticeContinued) {
        app.downloads.resumedFrom = value;
        app.log(shell::ContinuedFromText(value, app.downloads.fileSize.load()) + text::Gbk("下载") +
                FileNameOf(app.download.SavedPath()) + "\r\n");
    }
    if (code == transfer::NoticeEnded) {
        const transfer::DownloadOutcome outcome = app.download.LastOutcome();
        const std::string said = ResultText(outcome);
        app.downloads.resultPercent =
            outcome.complete ? 100
                             : shell::DonePercent(static_cast<double>(outcome.bytesDone),
                                                  static_cast<double>(outcome.size));
        app.downloads.result.set(said);
        app.log(said + "\r\n");
        app.ui.endActivity();
    }
    return 0;
}

}  // namespace corvale::updown
