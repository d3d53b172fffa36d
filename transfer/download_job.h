#pragma once
// Internal to the download facility: one download task, driven on libcurl's multi interface on
// the facility thread that calls Run.
//
// Where the bytes go: into "<final name>.part", created exclusively beside the final name and
// sized to the total as soon as that is known; the final name is taken (never replacing a file)
// only once every byte is there. A record of the written ranges (part_record.h) is kept in the
// facility's record folder, so a task that fails or is stopped leaves a part file that a later
// start of the same address into the same place continues.
//
// How the connections share the file: the first answer gives the size; the file is then cut
// into regions, one per connection, and each later connection asks for its region with
// "Range: bytes=N-". Every region has a frontier (its bytes are written from its start up to
// there) and at most one owner, the connection whose stream stands at that frontier. A
// connection that completes its region continues into the next one when that region has no
// trusted owner and its frontier is exactly where the stream stands, and stops otherwise; so a
// server that ignores Range still fills the file through the first connection. Range answers
// are trusted only with status 206 and the exact Content-Range asked for.
//
// Faults: a transient one (a connection refused, reset or silent, a body that ends short, a
// server error 5xx) is tried again for the region it hit, from its frontier, up to kMaxTries
// times per region with the waits of retry_policy.h; a permanent one (4xx, a file that changed
// on the server, a full disk) ends the task at once. A continuation asks every missing region
// with Range and If-Range; a server that answers with the whole file (it ignores Range, or the
// file is not the same) has it written again from the start into the same part file.

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/download_outcome.h"
#include "transfer/part_record.h"
#include "transfer/task_runner.h"

namespace corvale::transfer::detail {

// Whether Download accepts url at all: http://, https:// or ftp:// (any case) with a host,
// and no blanks or control bytes anywhere.
bool IsUsableDownloadUrl(std::string_view url);

// The request header lines (without CRLF) of one http connection, in the order they are sent
// after the request line; rangeStart < 0 for none. ifRange (a validator) is sent only with a
// range.
std::vector<std::string> DownloadRequestHeaders(std::string_view url, std::int64_t rangeStart,
                                                std::string_view ifRange = {});

class DownloadJob {
public:
    struct Hooks {
        const std::atomic<bool>* closing;              // set: raise no more notices
        std::atomic<std::int64_t>* bytesSinceReading;  // the facility's speed counter
        // The file the task writes: the part file once made, the final file once complete.
        std::function<void(const std::filesystem::path&)> onFileChosen;
        std::filesystem::path recordFolder;  // empty: no records, nothing can be continued
    };

    DownloadJob(TaskState& state, Hooks hooks);
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;
    // Releases every handle. An incomplete task keeps its part file and its record; without a
    // record folder its part file is removed (Run).
    ~DownloadJob();

    // Runs the task to its end; true when the whole file took its final name.
    bool Run();
    const DownloadOutcome& outcome() const { return outcome_; }

private:
    using Clock = std::chrono::steady_clock;

    struct Region {
        std::int64_t start = 0;
        std::int64_t end = 0;
        std::int64_t frontier = 0;
        int owner = -1;              // index of the owning connection, -1 for none
        int tries = 0;               // connections started for it
        std::int64_t triedFrom = 0;  // its frontier when its last connection was started
    };

    // Where a connection stands with curl: not yet handed to the multi handle (it may wait for
    // its start time, a retry), running in it, or done.
    enum class Stage { Waiting, Running, Finished };
    // What became of its answer: not yet looked at; checked and usable (its bytes are placed);
    // unusable; or stopped by us once it had nothing more to give (its region was served by
    // another connection).
    enum class Answer { Unchecked, Accepted, Rejected, CutOff };

    struct Connection {
        DownloadJob* job = nullptr;
        int index = 0;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        std::int64_t rangeStart = -1;  // the Range asked for, -1 for none
        bool skipsWritten = false;     // a whole-file refill that skips bytes already written
        Stage stage = Stage::Waiting;
        Answer answer = Answer::Unchecked;
        Clock::time_point startAt;  // when it may be handed to curl
        std::int64_t position = 0;  // file offset of its next byte
        bool anyByte = false;
        Clock::time_point lastActivity;
        std::string contentRange;
        std::string contentDisposition;
        std::string contentType;
        std::string etag;
        std::string lastModified;
    };

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);

    bool Fail(DownloadFault fault, const std::string& why, int status = 0);
    void Notice(int code, double value);
    int ConnectMs() const;
    int ReceiveMs() const;

    // Target and continuation.
    bool FindTarget();
    bool ContinueFromRecord(const PartRecord& record);
    void StartContinuation();
    // Writes the file again from the start into the same part file: from serving's answer
    // (the whole file, just arrived) or, without one, from a new request.
    void StartOver(const std::string& why, Connection* serving = nullptr);
    bool Finish();
    bool TakeFinalName();

    Connection& AddConnection(std::int64_t rangeStart, bool skipsWritten,
                              Clock::duration wait = {});
    void DropConnection(Connection& connection);
    bool Drive();
    void StartDueConnections();
    void FinishConnection(Connection& connection, CURLcode result);
    void ConnectionFault(Connection& connection, bool permanent, const std::string& why,
                         int status = 0);
    void ScheduleRetries();
    bool AnyUnderWay() const;  // a connection runs or waits for its start
    bool OthersUnderWay() const;
    void CancelSilentConnections();
    bool Complete() const;

    // What OnBody answers curl: size when the bytes were placed, 0 to abort the connection,
    // or CURL_WRITEFUNC_PAUSE.
    std::size_t Receive(Connection& connection, const char* data, std::size_t size);
    bool AcceptAnswer(Connection& connection);
    bool AcceptFirstAnswer(Connection& connection, long status);
    bool AcceptRangeAnswer(Connection& connection, long status);
    bool SameFile(const Connection& connection) const;
    // A rejected answer: permanent ends the task with that fault, else the connection's region
    // is tried again.
    bool Reject(Connection& connection, std::optional<DownloadFault> permanent,
                const std::string& why, int status = 0);
    bool BeginFile(Connection& first);
    void SplitIntoRegions(Connection& first);
    void ReleaseRegions(const Connection& connection);
    Region* RegionAt(std::int64_t position);
    bool Place(Connection& connection, const char* data, std::size_t size);
    bool WriteAt(const char* data, std::size_t size, std::int64_t offset);

    bool CreatePartFile(const Connection& first);
    bool CreateExclusively(const std::filesystem::path& directory, const std::string& name);
    bool SizeFile(std::int64_t size);
    void SaveProgress(bool force);

    TaskState& state_;
    const TaskParam& task_;
    Hooks hooks_;
    DownloadOutcome outcome_;
    bool http_ = true;
    std::string url_;  // the first connection's final URL once it has answered
    CURLM* multi_ = nullptr;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<Region> regions_;
    std::int64_t size_ = -1;  // -1 while unknown
    std::string etag_;        // validators of the file being written
    std::string lastModified_;
    bool rangesHonoured_ = false;
    bool rangesIgnored_ = false;
    bool continuing_ = false;  // regions come from a record; no answer has confirmed them yet
    int firstTries_ = 0;       // tries of the first request, while no answer has been taken
    int wholeFileTries_ = 0;   // whole-file refills of a server that ignores Range
    std::int64_t wholeFileFrom_ = 0;  // bytes written when the last of them started
    DownloadFault lastTransientFault_ = DownloadFault::Unreachable;  // told when tries run out
    int lastTransientStatus_ = 0;
    bool failed_ = false;
    bool completed_ = false;
    Connection* pausedFirst_ = nullptr;  // the first connection, paused until the others start
    Clock::time_point pausedAt_;
    Clock::time_point lastSave_;
    std::int64_t bytesAtSave_ = 0;
    int fd_ = -1;
    std::filesystem::path directory_;  // where the file goes (UTF-8)
    std::string wantedName_;           // a full-path target's name; empty: the server's name
    std::filesystem::path partPath_;
    std::filesystem::path finalPath_;
};

}  // namespace corvale::transfer::detail
