#pragma once
// The download facility: fetches one http(s) or ftp URL into a local file, on a thread of its
// own, over as many connections as the task asks for.
//
// Thread safety: every member may be called from any thread, including from inside one of the
// facility's own notices. Notices (TaskParam::onNotice) always run on a facility thread, never
// on the caller's: code 3 once the total size is known (value = bytes), code 18 when the file
// name is taken (a question: answer 0 = save under another name, "name(1).ext" up to
// "name(99).ext"; any other answer ends the task without writing), and code 4 when the task
// has ended, successfully or not (value = bytes received). A Start issued from inside the end
// notice is accepted.
//
// The local file (TaskParam::localPath, GBK): ending in "/", a directory in which the facility
// names the file after the server's Content-Disposition or the URL's last path segment, kept
// inside that directory; otherwise the full path of the file. An existing file is never
// overwritten and never receives data. The bytes go to "<name>.part", created exclusively and
// sized to the total as soon as that is known; only a complete file takes the name.
//
// Continuing: with a record folder, a task that fails or is stopped keeps its part file and a
// record of what it wrote there (download_job.h). A later task of the same address into the same
// folder (or to the same file) continues it: it fetches only the missing bytes, after checking
// that the server still serves the same file, and raises code 19 (value = bytes already there)
// once the server has confirmed. Transient faults are tried again within the task
// (retry_policy.h), so a task may run on for a while after a connection broke.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "transfer/download_outcome.h"
#include "transfer/task_param.h"
#include "transfer/task_runner.h"

namespace corvale::transfer {

class Download {
public:
    // recordFolder: where the records of part files are kept; empty: none are kept, and an
    // incomplete part file cannot be continued.
    explicit Download(std::filesystem::path recordFolder = {})
        : recordFolder_(std::move(recordFolder)) {}
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;
    // Stops the task and joins its thread; a task stopped here raises no further notices. Must
    // not be destroyed from inside one of its own notices.
    ~Download();

    // Starts the task and returns at once. Refused (false, nothing happens) while the previous
    // task still runs, when the URL is not an http, https or ftp URL, or when it holds blanks or
    // control bytes. From inside the previous task's end notice a Start is accepted.
    bool Start(const TaskParam& task);
    // Bytes the running task has received so far; 0 when none runs.
    std::int64_t BytesTransferred() const;
    // Bytes received since the previous call; the count then restarts from 0.
    std::int64_t BytesSinceLastReading() { return bytesSinceReading_.exchange(0); }
    // Stops the running task and joins its thread (never the calling thread). Its end notice is
    // still delivered. Its part file and record are kept.
    void Stop();
    // Stops for good, as the program ends: no further task starts and no notice is raised.
    void Close();
    bool Running() const;
    // Whether the task that ended last delivered the complete file. Meant to be read inside the
    // end notice.
    bool LastTaskOk() const { return lastTaskOk_.load(); }
    // How the task that ended last ended. Meant to be read inside the end notice.
    DownloadOutcome LastOutcome() const;
    // The file the running or last task writes to (UTF-8 file-system path): its part file while
    // it runs or when it failed, the final file once complete; empty until a task has chosen
    // its file. Tells the caller which name was picked when the one asked for was taken.
    std::filesystem::path SavedPath() const;
    const std::filesystem::path& recordFolder() const { return recordFolder_; }

private:
    void Run(const std::shared_ptr<detail::TaskState>& state);

    mutable std::mutex mutex_;
    std::shared_ptr<detail::TaskState> current_;
    const std::filesystem::path recordFolder_;
    std::filesystem::path savedPath_;
    DownloadOutcome lastOutcome_;
    std::atomic<bool> lastTaskOk_{false};
    std::atomic<bool> closing_{false};
    std::atomic<std::int64_t> bytesSinceReading_{0};
    detail::TaskThreads threads_;
};

}  // namespace corvale::transfer
