#include "updown/download_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "controls/names.h"
#include "shell/app.h"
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
    if (!app.download.Start(task)) app.ui.endActivity();
}

void RefreshDownloadProgress(shell::App& app) {
    const double size = app.downloads.fileSize.load();
    const long long percent = Percent(static_cast<double>(app.download.BytesTransferred()), size);
    app.ui.setText(download_window::kWindow, download_window::kProgressLine,
                   text::Gbk("已完成：") + std::to_string(percent) + "%");
    app.ui.setProgress(download_window::kWindow, download_window::kProgress,
                       static_cast<int>(std::clamp(percent, 0LL, 100LL)));
}

int OnDownloadNotice(shell::App& app, int code, const TaskParam& task, double value) {
    if (code == transfer::NoticeSize) app.downloads.fileSize = value;
    if (code == transfer::NoticeEnded) app.ui.endActivity();
    return 0;
}

}  // namespace corvale::updown
