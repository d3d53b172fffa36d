#pragma once
// The process-wide state of the companion downloader: what its file's page announced, its one
// download facility and task record, and the state of the completion check. One CompanionApp
// exists per process; the operations (companion/operations.h) receive it.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "net/request_engine.h"
#include "platform/gui/ui.h"
#include "shell/config.h"
#include "transfer/download.h"
#include "transfer/task_param.h"

namespace corvale::companion {

// What LoadFileInfo read (GBK texts); empty until it has run.
struct FileInfo {
    std::string fileId;       // from the program's own file name
    std::string saveName;     // the page's save name, made a plain file name
    std::string expectedMd5;  // the page's checksum, exactly as written there
    std::string downloadUrl;  // DownloadBaseUrl + "zalei/yunxz1.php?pid=" + fileId
};

// State of the completion check. Guarded by `running`, which the check holds while it works,
// so checks started by successive ticks never overlap: a tick during a long hash does nothing.
struct CompletionCheck {
    std::mutex running;
    bool finished = false;  // the checksum matched: the download is complete
    // The file last hashed and its digest, so an unchanged file is not read again.
    std::filesystem::path hashedFile;
    std::uintmax_t hashedSize = 0;
    std::filesystem::file_time_type hashedTime;
    std::string hashedDigest;
};

class CompanionApp {
public:
    // desktop: the member's Desktop folder (UTF-8 path); recordFolder: where the download
    // facility keeps the records of its part files (empty: none); selfName: the program's own
    // file name, without its folder (UTF-8).
    CompanionApp(shell::Config config, gui::Ui& ui, net::RequestEngine& engine,
                 std::filesystem::path desktop, std::filesystem::path recordFolder,
                 std::string selfName);

    const shell::Config config;
    gui::Ui& ui;
    net::RequestEngine& engine;
    const std::filesystem::path desktop;
    const std::string selfName;

    // Any thread.
    FileInfo fileInfo() const;
    void setFileInfo(FileInfo info);
    std::string savedFolder() const;  // GBK, ends in "/"; empty until a download is complete
    void setSavedFolder(std::string folder);

    transfer::Download download;
    transfer::TaskParam task;  // window thread only (StartCompanionDownload)
    // The last task failed and the window says so; cleared by the next start.
    std::atomic<bool> failureShown{false};
    CompletionCheck check;

private:
    mutable std::mutex mutex_;
    FileInfo fileInfo_;
    std::string savedFolder_;
};

}  // namespace corvale::companion
