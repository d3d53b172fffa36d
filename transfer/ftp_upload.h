#pragma once
// The FTP upload facility: sends one local file to an FTP server, on a thread of its own.
//
// Thread safety: every member may be called from any thread, including from inside one of the
// facility's own notices. Notices (TaskParam::onNotice) always run on a facility thread, never
// on the caller's: code 3 (value = bytes to send), code 17 for each block (value = its length),
// code 19 when a try goes on from what the server already holds (value = those bytes), and
// code 4 when the task has ended, successfully or not (value = bytes sent).
// A Start issued from inside the end notice is accepted: the upload flow starts the next file
// from there.
//
// Bytes are counted as bytes of the local file, also in ASCII mode where line ends grow on the
// wire, so that they compare with the file's size. After a continuation they count from what
// the server held.
//
// Faults (retry_policy.h): a transient one (no connection, a connection lost or timed out, a 4xx
// reply such as 421, 425, 426, 450 or 451) ends the try; the next try connects and logs in
// anew and, for a binary upload, asks the server with SIZE what it holds of the file, checks the
// last bytes it holds against the local file (REST + RETR, where the server lets it read) and
// goes on with REST + STOR from there, or APPE where REST is refused. An ASCII upload, a server
// without SIZE, or a server copy that is not a beginning of the local file starts over. Up to
// kMaxTries tries; the wait before a try (1, 2, 4, 8 s) is left out after a try that sent file
// bytes, since the server was working until the connection broke. A permanent fault (a 5xx
// reply such as 530, 550, 553; a local file that cannot be read) ends the task at once. A
// binary upload to a server that answers SIZE ends well only when the server's size equals the
// local file's: the one command a working upload sends beyond USER, PASS, TYPE, PASV, STOR and
// QUIT is that SIZE after the end of the transfer.
//
// Why an FTP client of our own rather than libcurl's: the upload must send an exact command
// sequence (USER, PASS, PASV, TYPE chosen per file, STOR, QUIT) and, within one transfer, fall
// back from passive mode to PORT when the server answers PASV with anything but 227. libcurl
// decides its own sequence (PWD after the login, EPSV before PASV) and gives up on a
// refused passive mode instead of falling back within the transfer; its resumed upload is
// APPE only, with no check of what the server holds (docs/performance.md weighs the two).
// Everything below the command level (sockets, time-outs) is plain POSIX; the reply rules live
// in ftp_reply.h.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "transfer/task_param.h"
#include "transfer/task_runner.h"

namespace corvale::transfer {

// How an upload task ended.
enum class UploadOutcome {
    Stored,             // the server confirmed the whole file
    FailedCanContinue,  // a transient fault outlasted every try, or the task was stopped
    FailedForGood,      // a permanent fault: the same upload would fail again
};

class FtpUpload {
public:
    FtpUpload() = default;
    FtpUpload(const FtpUpload&) = delete;
    FtpUpload& operator=(const FtpUpload&) = delete;
    // Stops every task and joins its thread; a task stopped here raises no further notices.
    // Must not be destroyed from inside one of its own notices.
    ~FtpUpload();

    // Starts an upload of task.localPath (GBK) to task.remoteUrl and returns at once. The object
    // holds one current task: a new Start replaces the reference to the previous one, which
    // runs on to its own end. False only while the facility is being destroyed; a task that
    // cannot be carried out (bad URL, missing file) still starts and ends with a failed code 4.
    bool Start(const TaskParam& task);
    // Bytes of the current task sent so far; 0 when no task runs.
    std::int64_t BytesTransferred() const;
    // Stops every running task and joins their threads (never the calling thread). Their end
    // notices are still delivered.
    void Stop();
    // Stops for good, as the program ends: no further task starts and no notice is raised, so
    // the file in flight stays in the upload queue, to be continued.
    void Close();
    bool Running() const;
    // How the task that ended last ended. Meant to be read inside the end notice, before
    // anything else ends.
    UploadOutcome LastTaskOutcome() const { return lastOutcome_.load(); }
    bool LastTaskOk() const { return LastTaskOutcome() == UploadOutcome::Stored; }

private:
    void Run(const std::shared_ptr<detail::TaskState>& state);

    mutable std::mutex mutex_;
    std::shared_ptr<detail::TaskState> current_;
    std::atomic<UploadOutcome> lastOutcome_{UploadOutcome::FailedForGood};
    std::atomic<bool> closing_{false};
    detail::TaskThreads threads_;
};

}  // namespace corvale::transfer
