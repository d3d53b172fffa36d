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
// overwritten and never receives data: the file is created exclusively, sized to the total as
// soon as that is known, and removed again when the task fails or is stopped.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "transfer/task_param.h"
#include "transfer/task_runner.h"

namespace corvale::transfer {

class Download {
public:
    Download() = default;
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
    // still delivered.
    void Stop();
    bool Running() const;
    // Whether the task that ended last delivered the complete file. Meant to be read inside the
    // end notice.
    bool LastTaskOk() const { return lastTaskOk_.load(); }
    // The file the last task saved to (UTF-8 file-system path); empty until a task has created
    // its file, which is removed again if that task fails. Tells the caller which name was
    // picked when the one asked for was taken.
    std::filesystem::path SavedPath() const;

private:
    void Run(const std::shared_ptr<detail::TaskState>& state);

    mutable std::mutex mutex_;
    std::shared_ptr<detail::TaskState> current_;
    std::filesystem::path savedPath_;
    std::atomic<bool> lastTaskOk_{false};
    std::atomic<bool> closing_{false};
    std::atomic<std::int64_t> bytesSinceReading_{0};
    detail::TaskThreads threads_;
};

}  // namespace corvale::transfer
