#pragma once
// The process-wide state of the client and the services every operation uses. One App exists
// per process; operations receive it. Values shared between threads are atomics or guarded.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/request_engine.h"
#include "platform/gui/ui.h"
#include "shell/config.h"
#include "shell/latest_load_wins.h"
#include "shell/session.h"
#include "transfer/download.h"
#include "transfer/ftp_upload.h"
#include "transfer/task_param.h"

namespace corvale::shell {

// A value guarded by its own mutex; get() returns a copy.
template <typename T>
class Guarded {
public:
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    template <typename Change>
    void update(Change&& change) {
        std::lock_guard lock(mutex_);
        change(value_);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

// Folders of the user's desktop session (UTF-8 file-system paths).
struct Folders {
    std::filesystem::path documents;  // holds "配置.ini"
    std::filesystem::path desktop;    // the companion's default save folder
    std::filesystem::path temp;       // private per-user folder, mode 0700
    std::filesystem::path state;      // what the client keeps for itself; empty: nothing kept
};

class App {
public:
    App(Config config, gui::Ui& ui, net::RequestEngine& engine, Folders folders);

    const Config config;
    gui::Ui& ui;
    net::RequestEngine& engine;
    const Folders folders;

    Session session;

    // The file and folder lists of 管理文件, and the withdrawal records of 佣金提现.
    struct Lists {
        std::atomic<int> currentFolderId{0};  // upload target, paging, parent of a new folder
        std::atomic<bool> rebuildPageSelector{false};
        LatestLoadWins fileList;
        LatestLoadWins folderList;
        Guarded<std::vector<std::string>> withdrawalRecords;
    } lists;

    // A file of the upload queue as the queue's state file keeps it (updown/upload_queue.h).
    struct QueuedFile {
        enum class Stage { Waiting, Begun, Failed };
        std::string path;              // GBK, as in the queue
        std::int64_t size = -1;        // the file's size and modification time when it was
        std::int64_t modifiedNs = 0;   // queued, or when its upload last began
        Stage stage = Stage::Waiting;  // Begun, Failed: the server may hold part of it
        bool operator==(const QueuedFile&) const = default;
    };
    struct UploadQueueState {
        bool restored = false;  // the queue of the last run is back (after sign-in)
        std::vector<QueuedFile> files;
    };

    // The FTP upload queue (the facility is ftpUpload below).
    struct Uploads {
        Guarded<std::string> lastDirectory;    // GBK, with trailing separator
        std::atomic<double> fileSize{0};       // of the file in flight; -1 when it does not exist
        Guarded<UploadQueueState> queueState;  // what outlives the program
    } uploads;

    // The download window (the facility is download below).
    struct Downloads {
        std::atomic<double> fileSize{0};    // from the last size notice, never reset
        Guarded<transfer::TaskParam> task;  // one record, reused by every start
        // Bytes already there when the running task continued an earlier one; -1: it did not.
        std::atomic<double> resumedFrom{-1};
        // How the last task ended (GBK), shown until the next start; empty before the first end.
        Guarded<std::string> result;
        std::atomic<int> resultPercent{0};
    } downloads;

    // The tab page "网盘设置": true once its page has been read from the service. Until then its
    // switches, download mode and notice form hold nothing the service said, and send nothing.
    std::atomic<bool> settingsRead{false};

    // Operations that run once at a time: a second click or tick while one waits for its
    // answer does nothing (shell/exclusive_run.h).
    struct RunningChecks {
        std::atomic<bool> signIn{false};
        std::atomic<bool> watchdog{false};
    } running;

    // Requests through the engine; on the window thread they pump window events meanwhile.
    // *reached (optional) tells whether the service answered, so a failed request (no
    // connection, a time-out before any answer, an error status) can be told from an empty
    // answer.
    std::string sendHttpRequest(const std::string& url, const std::string& method,
                                const std::string& body = "", bool* reached = nullptr);
    std::string sendHttpRequestText(const std::string& url, const std::string& method,
                                    const std::string& body = "");
    std::string fetchPage(const std::string& url);
    std::string fetchPageText(const std::string& url);  // cut at the first NUL byte

    // False from a request that could not reach the service (no answer at all, or a gateway's
    // 502, 503 or 504) until the next one that does. The first such request of an outage says
    // so in the activity log, once.
    bool serviceReachable() const { return !serviceUnreachable_; }
    // The program is ending: requests still running a moment from now are abandoned as failed
    // (net::RequestEngine::abandonRequests), and none of this counts as an outage.
    void abandonRequests();

    // Appends to the activity log (main window's 日志编辑框), from any thread.
    void log(std::string_view gbkText);

    // The transfer facilities come last: they are destroyed first, so an end notice still being
    // delivered while the program ends never finds the state above already gone. The download
    // facility keeps the records of its part files in the state folder.
    transfer::FtpUpload ftpUpload;
    transfer::Download download;

    // Where the download facility keeps its records; empty without a state folder.
    static std::filesystem::path DownloadRecordFolder(const Folders& folders);

private:
    net::Waiter waiter();
    // Keeps serviceReachable() and the outage line of the log up to date after a request.
    void noteOutcome(net::Status status);

    std::atomic<bool> serviceUnreachable_{false};
    std::atomic<bool> ending_{false};
};

}  // namespace corvale::shell
