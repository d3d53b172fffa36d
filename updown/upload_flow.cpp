#include "updown/upload_flow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "controls/names.h"
#include "files/file_list.h"
#include "shell/app.h"
#include "text/charset.h"
#include "text/text.h"
#include "updown/upload_queue.h"
#include "updown/upload_registration.h"

namespace corvale::updown {

namespace main_window = controls::main_window;

namespace {

constexpr int kProgressIntervalMs = 1000;
constexpr int kUploadTimeoutMs = 5000;
constexpr int kUploadBlockSize = 20480;

// Size in bytes of the local file (GBK path), -1 when there is no such file.
double LocalFileSize(const std::string& gbkPath) {
    bool clean = false;
    const std::string utf8Path = text::ToUtf8(gbkPath, &clean);
    if (!clean || utf8Path.empty()) return -1;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(utf8Path, error);
    return error ? -1 : static_cast<double>(size);
}

TaskParam UploadTask(shell::App& app, const std::string& path) {
    TaskParam task;
    task.kind = transfer::TaskKind::Upload;
    task.remoteUrl = "ftp://" + app.ui.text(main_window::kWindow, main_window::kFtpServer) +
                     "/web/" + FileNameOfPath(path);
    task.localPath = path;
    task.userName = app.ui.text(main_window::kWindow, main_window::kFtpUser);
    task.password = app.ui.text(main_window::kWindow, main_window::kFtpPassword);
    task.speedLimit = 0;
    task.connectTimeoutMs = kUploadTimeoutMs;
    task.sendTimeoutMs = kUploadTimeoutMs;
    task.receiveTimeoutMs = kUploadTimeoutMs;
    task.stopWaitMs = 1000;
    task.sendBlockSize = kUploadBlockSize;
    task.onMessage = [](const std::string&) {};  // status texts are not shown
    task.onNotice = [&app](int code, const TaskParam& ended, double value) {
        return OnUploadFinished(app, code, ended, value);
    };
    task.transferType = transfer::TransferType::ByExtension;
    return task;
}

// Removes the ended file from the queue: normally entry 0. The entry is found by its text, so
// that a queue changed by hand meanwhile never loses another file in its place.
void RemoveFromQueue(shell::App& app, const std::string& path) {
    const std::vector<gui::Item> queue =
        app.ui.items(main_window::kWindow, main_window::kUploadQueue);
    const auto entry = std::find_if(queue.begin(), queue.end(),
                                    [&](const gui::Item& item) { return item.text == path; });
    if (entry != queue.end())
        app.ui.removeItem(main_window::kWindow, main_window::kUploadQueue,
                          static_cast<int>(entry - queue.begin()));
}

}  // namespace

std::string FileNameOfPath(std::string_view path) {
    const int separator = text::FindLastText(path, "/");
    return std::string(separator == -1 ? path : path.substr(separator));
}

std::string FolderOfPath(std::string_view path) {
    const int separator = text::FindLastText(path, "/");
    return separator == -1 ? std::string() : std::string(path.substr(0, separator));
}

int UploadPercent(double bytesSent, double fileSize) {
    if (fileSize < 0) return 0;
    if (fileSize == 0) return 100;
    const double percent = std::floor(bytesSent / fileSize * 100 + 0.5);
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

void ChooseUploadFiles(shell::App& app) {
    gui::FileDialogOptions options;
    options.title = text::Gbk("请选择文件");
    options.filter = text::Gbk("所有文件（*.*）");
    options.initialDir = app.uploads.lastDirectory.get();
    options.multiSelect = true;
    const std::vector<std::string> paths = app.ui.openFiles(options);
    for (const std::string& path : paths)
        app.ui.addItem(main_window::kWindow, main_window::kUploadQueue, path);
    if (!paths.empty()) KeepQueuedFiles(app, paths);
}

void StartNextUpload(shell::App& app) {
    app.ui.setProgress(main_window::kWindow, main_window::kUploadProgress, 0);
    app.ui.setInterval(main_window::kWindow, main_window::kUploadProgressTimer, 0);
    const std::vector<gui::Item> queue =
        app.ui.items(main_window::kWindow, main_window::kUploadQueue);
    if (queue.empty()) {
        app.ui.setEnabled(main_window::kWindow, main_window::kStartUpload, true);
        return;
    }
    const std::string path = queue.front().text;
    app.ui.setText(main_window::kWindow, main_window::kUploadPath, path);
    app.log(text::Gbk("开始上传文件") + path + "\r\n");
    // Disabled before the start: a task that ends at once runs the queue on from the facility's
    // thread and may enable the button again before this thread would get to it.
    app.ui.setEnabled(main_window::kWindow, main_window::kStartUpload, false);
    app.ui.setInterval(main_window::kWindow, main_window::kUploadProgressTimer,
                       kProgressIntervalMs);

    TaskParam task = UploadTask(app, path);
    task.continueFromServer = BeginQueuedFile(app, path);
    app.uploads.fileSize = LocalFileSize(path);
    app.ui.beginActivity();
    if (!app.ftpUpload.Start(task)) app.ui.endActivity();  // only while the program ends
}

void RefreshUploadProgress(shell::App& app) {
    const double sent = static_cast<double>(app.ftpUpload.BytesTransferred());
    app.ui.setProgress(main_window::kWindow, main_window::kUploadProgress,
                       UploadPercent(sent, app.uploads.fileSize.load()));
}

int OnUploadFinished(shell::App& app, int code, const TaskParam& task, double value) {
    if (code == transfer::NoticeContinued) {
        app.log(text::Gbk("已从") +
                std::to_string(UploadPercent(value, app.uploads.fileSize.load())) +
                text::Gbk("%处继续\r\n"));
        return 0;
    }
    if (code != transfer::NoticeEnded) return code == transfer::NoticeAsk ? 1 : 0;

    // Read first: the next task's end would overwrite it.
    const transfer::UploadOutcome outcome = app.ftpUpload.LastTaskOutcome();
    const std::string& path = task.localPath;
    app.uploads.lastDirectory.set(FolderOfPath(path));

    if (outcome == transfer::UploadOutcome::Stored &&
        RegisterUpload(app, path, app.lists.currentFolderId)) {
        app.log(text::Gbk("上传完成！"));
        app.ui.setText(main_window::kWindow, main_window::kFileListAddress,
                       files::FolderFilesAddress(app, app.lists.currentFolderId));
        files::LoadFileList(app);
    } else if (outcome == transfer::UploadOutcome::FailedCanContinue) {
        app.log(text::Gbk("上传失败，可继续上传：再次上传该文件时从中断处继续！"));
    } else {
        // A file the server did not confirm is never registered: the service would list a file
        // that is not there.
        app.log(text::Gbk("上传失败，请重新上传！"));
    }

    RemoveFromQueue(app, path);
    EndQueuedFile(app, path, outcome == transfer::UploadOutcome::FailedCanContinue);
    StartNextUpload(app);
    app.ui.endActivity();  // after the next file has begun its own, so `wait` sees no gap
    return 0;
}

}  // namespace corvale::updown
