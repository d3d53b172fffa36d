#pragma once
// The process-wide state of the client and the services every operation uses. One App exists
// per process; operations receive it. Values shared between threads are atomics or guarded.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/request_engine.h"
#include "platform/gui/ui.h"
#include "shell/config.h"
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
};

class App {
public:
    App(Config config, gui::Ui& ui, net::RequestEngine& engine, Folders folders);

    const Config config;
    gui::Ui& ui;
    net::RequestEngine& engine;
    const Folders folders;

    Session session;
    std::atomic<int> currentFolderId{0};
    std::atomic<bool> rebuildPageSelector{false};
    Guarded<std::string> lastUploadDirectory;  // GBK, with trailing separator
    std::atomic<double> uploadFileSize{0};
    std::atomic<double> downloadFileSize{0};
    Guarded<std::vector<std::string>> withdrawalRecords;

    Guarded<transfer::TaskParam> downloadTask;

    // Requests through the engine; on the window thread they pump window events meanwhile.
    // *reached (optional) tells whether the server answered at all, so a request that failed
    // (no connection, time-out before any answer) can be told from an empty answer. An answer
    // with no body whose header block exceeds 1 KB cannot be told apart and counts as failed.
    std::string sendHttpRequest(const std::string& url, const std::string& method,
                                const std::string& body = "", bool* reached = nullptr);
    std::string sendHttpRequestText(const std::string& url, const std::string& method,
                                    const std::string& body = "");
    std::string fetchPage(const std::string& url);
    std::string fetchPageText(const std::string& url);  // cut at the first NUL byte

    // Appends to the activity log (main window's 日志编辑框), from any thread.
    void log(std::string_view gbkText);

    // Held while one list load writes its list, so each list ends up holding one page's entries.
    std::mutex fileListLoad;
    std::mutex folderListLoad;

    // True while a sign-in waits for its answer, or a watchdog check for its page: a second
    // click or tick meanwhile does nothing (shell/exclusive_run.h).
    std::atomic<bool> signInRunning{false};
    std::atomic<bool> watchdogRunning{false};
    // Number the list loads as they begin, so that the one begun last decides what a list shows.
    std::atomic<unsigned> fileListLoads{0};
    std::atomic<unsigned> folderListLoads{0};

    // The transfer facilities come last: they are destroyed first, so an end notice still being
    // delivered while the program ends never finds the state above already gone.
    transfer::FtpUpload ftpUpload;
    transfer::Download download;

private:
    net::Waiter waiter();
};

}  // namespace corvale::shell
