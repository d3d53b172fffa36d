#pragma once
// Internal to the download facility: one download task, driven on libcurl's multi interface on
// the facility thread that calls Run.
//
// How the connections share the file: the first connection's answer gives the size; the file
// is then cut into regions, one per connection, and each later connection asks for its region
// with "Range: bytes=N-". Every region has a frontier (its bytes are written from its start up
// to there) and at most one owner, the connection whose stream stands at that frontier. A
// connection that completes its region continues into the next one when that region has no
// trusted owner and its frontier is exactly where the stream stands, and stops otherwise; so a
// server that ignores Range still fills the file through the first connection. Range answers
// are trusted only with status 206 and the exact Content-Range asked for. Regions left
// incomplete by a broken connection are fetched again, a bounded number of times: by Range
// where the server honours it, else by one whole-file connection that skips what is there.

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/task_runner.h"

namespace corvale::transfer::detail {

// Whether Download accepts url at all: http://, https:// or ftp:// (any case) with a host,
// and no blanks or control bytes anywhere.
bool IsUsableDownloadUrl(std::string_view url);

// The request header lines (without CRLF) of one http connection, in the order they are sent
// after the request line; rangeStart < 0 for none.
std::vector<std::string> DownloadRequestHeaders(std::string_view url, std::int64_t rangeStart);

class DownloadJob {
public:
    struct Hooks {
        const std::atomic<bool>* closing;              // set: raise no more notices
        std::atomic<std::int64_t>* bytesSinceReading;  // the facility's speed counter
        std::function<void(const std::filesystem::path&)> onFileCreated;
    };

    DownloadJob(TaskState& state, Hooks hooks);
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;
    // Releases every handle; removes the file when the task did not complete.
    ~DownloadJob();

    // Runs the task to its end; true when the whole file was written.
    bool Run();

private:
    using Clock = std::chrono::steady_clock;

    struct Region {
        std::int64_t start = 0;
        std::int64_t end = 0;
        std::int64_t frontier = 0;
        int owner = -1;  // index of the owning connection, -1 for none
    };

    // Where a connection stands with curl: not yet handed to the multi handle, running in it,
    // or done (handed over once, removed once).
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
        std::int64_t position = 0;  // file offset of its next byte
        bool anyByte = false;
        Clock::time_point lastActivity;
        std::string contentRange;
        std::string contentDisposition;
    };

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);

    bool Fail(const std::string& why);
    void Notice(int code, double value);
    int ConnectMs() const;
    int ReceiveMs() const;

    Connection& AddConnection(std::int64_t rangeStart, bool skipsWritten);
    bool Drive();
    void FinishConnection(Connection& connection, CURLcode result);
    bool OthersUnderWay() const;
    bool TimedOut() const;
    bool Refill();
    bool Complete() const;

    // What OnBody answers curl: size when the bytes were placed, 0 to abort the connection,
    // or CURL_WRITEFUNC_PAUSE.
    std::size_t Receive(Connection& connection, const char* data, std::size_t size);
    bool AcceptAnswer(Connection& connection);
    bool AcceptFirstAnswer(Connection& connection, long status);
    bool AcceptRangeAnswer(Connection& connection, long status);
    bool Reject(Connection& connection, const std::string& why);
    void SplitIntoRegions(Connection& first);
    void ReleaseRegions(const Connection& connection);
    Region* RegionAt(std::int64_t position);
    bool Place(Connection& connection, const char* data, std::size_t size);
    bool WriteAt(const char* data, std::size_t size, std::int64_t offset);

    bool CreateFile(const Connection& first);
    bool CreateExclusively(const std::filesystem::path& directory, const std::string& name);

    TaskState& state_;
    const TaskParam& task_;
    Hooks hooks_;
    bool http_ = true;
    std::string url_;  // the first connection's final URL once it has answered
    CURLM* multi_ = nullptr;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<Region> regions_;
    std::int64_t size_ = -1;  // -1 while unknown
    bool rangesHonoured_ = false;
    bool rangesIgnored_ = false;
    bool failed_ = false;
    bool completed_ = false;
    Connection* pausedFirst_ = nullptr;  // the first connection, paused until the others start
    Clock::time_point pausedAt_;
    int fd_ = -1;
    std::filesystem::path path_;
};

}  // namespace corvale::transfer::detail
