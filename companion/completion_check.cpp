// The completion check of the companion downloader (CheckCompanionDownload).
//
// The MD5 comparison is the only test that declares a download complete. Hashing a file is as
// slow as reading it, so the file is hashed only once its task has ended, and again only when
// it has changed since: the pre-sized file of a running download cannot match yet, and
// re-reading a finished file every two seconds would tell nothing new.

#include <algorithm>
#include <cmath>
#include <system_error>

#include "companion/companion_app.h"
#include "companion/names.h"
#include "companion/operations.h"
#include "controls/names.h"
#include "text/charset.h"
#include "text/text.h"
#include "transfer/md5.h"

namespace corvale::companion {

namespace companion_window = controls::companion_window;
namespace {

namespace fs = std::filesystem;

// Size of the file, -1 when it does not exist or cannot be read.
std::int64_t FileSize(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t size = file.empty() ? 0 : fs::file_size(file, error);
    return file.empty() || error ? -1 : static_cast<std::int64_t>(size);
}

// The file's MD5 (32 lower-case hex digits), read again only when its size or time of change
// differs from the last hash; empty when it cannot be read. Caller holds check.running.
std::string DigestOf(CompletionCheck& check, const fs::path& file, std::int64_t size) {
    std::error_code error;
    const fs::file_time_type changed = fs::last_write_time(file, error);
    if (error) return {};
    const auto fileSize = static_cast<std::uintmax_t>(size);
    if (check.hashedFile == file && check.hashedSize == fileSize && check.hashedTime == changed)
        return check.hashedDigest;
    check.hashedFile = file;
    check.hashedSize = fileSize;
    check.hashedTime = changed;
    check.hashedDigest = transfer::Md5HexOfFile(file);
    return check.hashedDigest;
}

bool ChecksumMatches(CompanionApp& app, const fs::path& file, std::int64_t size) {
    // While its task runs the facility may still write anywhere in the file, and a part file
    // is incomplete by its name.
    if (size < 0 || app.download.Running() || file.extension() == ".part") return false;
    const std::string digest = DigestOf(app.check, file, size);
    return !digest.empty() && digest == app.fileInfo().expectedMd5;
}

// The download is complete: stop the checks, show the path written, ask, enable the open
// buttons. The folder is remembered whatever the answer, so 按钮4 always opens it.
void Finish(CompanionApp& app, const fs::path& file) {
    app.check.finished = true;
    app.ui.setText(companion_window::kWindow, companion_window::kProgressLine,
                   text::Gbk("下载进度(100%)"));
    app.ui.setInterval(companion_window::kWindow, companion_window::kCheckTimer, 0);
    std::string path = GbkPath(file);
    if (path.empty()) path = app.ui.text(companion_window::kWindow, companion_window::kSavePath);
    app.ui.setText(companion_window::kWindow, companion_window::kSavePath, path);
    app.setSavedFolder(text::Left(path, text::FindLastText(path, "/")));
    const gui::Answer answer =
        app.ui.messageBox(text::Gbk("下载完毕！是否打开文件？"), text::Gbk("询问"),
                          gui::MsgButtons::YesNo, gui::MsgIcon::Question);
    if (answer == gui::Answer::Yes) app.ui.openTarget(path, "open");
    app.ui.setEnabled(companion_window::kWindow, companion_window::kOpenFile, true);
    app.ui.setEnabled(companion_window::kWindow, companion_window::kOpenFolder, true);
    app.ui.setProgress(companion_window::kWindow, companion_window::kProgress, 100);
}

// Bytes received by the running task of the file's size, cut toward zero, 0..100.
void ShowProgress(CompanionApp& app, std::int64_t fileSize) {
    const double bytes = static_cast<double>(app.download.BytesTransferred());
    const int percent =
        fileSize > 0
            ? static_cast<int>(std::clamp(std::trunc(bytes / fileSize * 100.0), 0.0, 100.0))
            : 0;
    app.ui.setText(companion_window::kWindow, companion_window::kProgressLine,
                   text::Gbk("下载进度(") + std::to_string(percent) + "%)");
    app.ui.setProgress(companion_window::kWindow, companion_window::kProgress, percent);
}

}  // namespace

void CheckCompanionDownload(CompanionApp& app) {
    std::unique_lock lock(app.check.running, std::try_to_lock);
    if (!lock.owns_lock() || app.failureShown) return;
    const fs::path file = app.download.SavedPath();
    const std::int64_t size = FileSize(file);
    if (!app.check.finished && ChecksumMatches(app, file, size)) Finish(app, file);
    app.ui.setText(companion_window::kWindow, companion_window::kSpeedLine,
                   SpeedText(app.download.BytesSinceLastReading()));
    if (!app.check.finished) ShowProgress(app, size);
}

}  // namespace corvale::companion
