// Downloads through trouble: faults a server or the network brings, tasks stopped or killed and
// started again, a full disk. Each ends in the exact file under its final name, or in a failure
// that says why and keeps a part file that a later start continues; nothing else in the folder
// is ever touched.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

#include "child_process.h"
#include "http_test_server.h"
#include "test_support.h"
#include "text/charset.h"
#include "transfer/download.h"
#include "transfer/md5.h"
#include "transfer/part_record.h"

namespace corvale::transfer {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::HttpTestServer;
using testing::NoticeLog;
using testing::Resource;
using testing::ScratchFolder;

constexpr std::size_t kSize = 4 << 20;
// What a server may have sent beyond what a connection takes before it is cut off at the end
// of its region: a few chunks of the test server's per connection.
constexpr long long kOverSend = 3 * 6 * (64 << 10);

std::shared_ptr<const std::string> Body(unsigned seed = 3) {
    return std::make_shared<const std::string>(testing::RandomBytes(kSize, seed));
}

std::string Md5Of(const std::string& bytes) {
    ScratchFolder folder;
    testing::WriteFile(folder.path() / "bytes", bytes);
    return Md5HexOfFile(folder.path() / "bytes");
}

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A download target folder with one file of the member's that must stay as it is, and the
// folder of the part records.
struct Place {
    Place() { testing::WriteFile(folder.path() / "mine.txt", "the member's own file"); }
    std::string Target() const { return folder.path().string() + "/"; }
    ScratchFolder folder;
    ScratchFolder records;
};

TaskParam Task(const std::string& url, const std::string& target, NoticeLog& log) {
    TaskParam task;
    task.remoteUrl = url;
    task.localPath = text::FromUtf8(target);
    task.connections = 3;
    task.connectTimeoutMs = 2000;
    task.receiveTimeoutMs = 1000;
    task.onNotice = log.Callback();
    return task;
}

DownloadOutcome RunToEnd(Download& download, const TaskParam& task, NoticeLog& log) {
    const int ends = log.Count(NoticeEnded);
    EXPECT_TRUE(download.Start(task));
    EXPECT_TRUE(log.WaitForEnds(ends + 1, 90s));
    return download.LastOutcome();
}

// Stops a task once it has written about a third of the file.
DownloadOutcome StopPartWay(Download& download, const TaskParam& task, NoticeLog& log) {
    EXPECT_TRUE(download.Start(task));
    for (int i = 0; i < 3000 && download.BytesTransferred() < static_cast<long long>(kSize / 3);
         ++i)
        std::this_thread::sleep_for(5ms);
    download.Stop();
    EXPECT_TRUE(log.WaitForEnds(1, 10s));
    return download.LastOutcome();
}

void ExpectComplete(const Place& place, const std::string& name, const std::string& body,
                    const DownloadOutcome& outcome) {
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(FilesIn(place.folder.path()), (std::vector<std::string>{name, "mine.txt"}));
    EXPECT_EQ(Md5HexOfFile(place.folder.path() / name), Md5Of(body));
    EXPECT_TRUE(FilesIn(place.records.path()).empty());  // the record goes with the part file
}

TEST(DownloadFaults, EachFaultEndsInTheExactFileOrAToldFailure) {
    struct Case {
        const char* what;
        void (*apply)(Resource&);
        bool completes;
        DownloadFault fault = DownloadFault::None;
        bool keepsPart = false;
    };
    const Case cases[] = {
        {"reset at 30 %", [](Resource& r) { r.cutAtOffset = kSize * 3 / 10; }, true},
        {"reset twice before any byte", [](Resource& r) { r.resetsBeforeAnyByte = 2; }, true},
        {"server error twice", [](Resource& r) { r.answers503 = 2; }, true},
        {"silent after 300 KB each time", [](Resource& r) { r.stallAfterBytes = 300000; }, true},
        {"refused", [](Resource& r) { r.status = 404; }, false, DownloadFault::Refused, false},
        {"changed between tries",
         [](Resource& r) {
             r.cutAtOffset = kSize / 2;
             r.bodyAfterCut = Body(4);
             r.etagAfterCut = "\"v2\"";
         },
         false, DownloadFault::ChangedOnServer, true},
        {"every answer breaks off", [](Resource& r) { r.breakEveryAnswer = true; }, false,
         DownloadFault::Interrupted, true},
    };
    const auto body = Body();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpTestServer server;
        ASSERT_TRUE(server.listening());
        Resource resource;
        resource.body = body;
        resource.etag = "\"v1\"";
        c.apply(resource);
        server.Serve("/f.bin", resource);
        Place place;
        NoticeLog log;
        Download download(place.records.path());
        const DownloadOutcome outcome =
            RunToEnd(download, Task(server.Url("/f.bin"), place.Target(), log), log);
        if (c.completes) {
            ExpectComplete(place, "f.bin", *body, outcome);
            continue;
        }
        EXPECT_FALSE(outcome.complete);
        EXPECT_EQ(outcome.fault, c.fault);
        EXPECT_EQ(outcome.continuable, c.keepsPart);
        const std::vector<std::string> left =
            c.keepsPart ? std::vector<std::string>{"f.bin.part", "mine.txt"}
                        : std::vector<std::string>{"mine.txt"};
        EXPECT_EQ(FilesIn(place.folder.path()), left);
    }
}

// A web page where a file was expected (a gateway's error page, served as a success) is never
// kept under the file's name.
TEST(DownloadFaults, AWebPageIsNotKeptAsTheFile) {
    HttpTestServer server;
    ASSERT_TRUE(server.listening());
    Resource resource;
    resource.body = std::make_shared<const std::string>("<html>Bad Gateway</html>\n");
    resource.contentType = "text/html; charset=utf-8";
    server.Serve("/zalei/yunxz1.php", resource);
    Place place;
    NoticeLog log;
    Download download(place.records.path());
    const DownloadOutcome outcome = RunToEnd(
        download, Task(server.Url("/zalei/yunxz1.php"), place.Target() + "report.zip", log), log);
    EXPECT_EQ(outcome.fault, DownloadFault::NotAFile);
    EXPECT_EQ(FilesIn(place.folder.path()), std::vector<std::string>{"mine.txt"});
}

TEST(DownloadFaults, AServerGoneForGoodFailsAfterEveryTry) {
    int port = 0;
    {
        HttpTestServer gone;
        port = gone.port();
    }
    Place place;
    NoticeLog log;
    Download download(place.records.path());
    const DownloadOutcome outcome = RunToEnd(
        download,
        Task("http://127.0.0.1:" + std::to_string(port) + "/f.bin", place.Target(), log), log);
    EXPECT_EQ(outcome.fault, DownloadFault::Unreachable);
    EXPECT_FALSE(outcome.continuable);  // nothing was written
    EXPECT_EQ(FilesIn(place.folder.path()), std::vector<std::string>{"mine.txt"});
}

struct ContinueCase {
    const char* what;
    // What changes on the server between the stop and the next start.
    void (*between)(HttpTestServer&, Resource&);
    bool continues;  // the bytes written before are kept (else the file starts over)
};

class DownloadContinue : public ::testing::TestWithParam<ContinueCase> {};

TEST_P(DownloadContinue, AStoppedTaskIsContinuedOrStartedOverIntoTheSamePartFile) {
    HttpTestServer server;
    ASSERT_TRUE(server.listening());
    Resource resource;
    resource.body = Body();
    resource.etag = "\"v1\"";
    resource.chunkPauseMs = 5;
    server.Serve("/f.bin", resource);
    Place place;
    NoticeLog log;
    Download download(place.records.path());
    const TaskParam task = Task(server.Url("/f.bin"), place.Target(), log);

    const DownloadOutcome stopped = StopPartWay(download, task, log);
    EXPECT_EQ(stopped.fault, DownloadFault::Stopped);
    EXPECT_TRUE(stopped.continuable);
    EXPECT_EQ(FilesIn(place.folder.path()), (std::vector<std::string>{"f.bin.part", "mine.txt"}));
    const std::optional<detail::PartRecord> record =
        detail::LoadRecord(place.records.path(), place.folder.path() / "f.bin.part");
    ASSERT_TRUE(record);
    EXPECT_GT(record->bytesWritten(), 0);

    GetParam().between(server, resource);
    const long long sentBefore = server.BodyBytesSent();
    const std::size_t requestsBefore = server.Requests().size();
    const DownloadOutcome ended = RunToEnd(download, task, log);
    ExpectComplete(place, "f.bin", *resource.body, ended);

    const std::vector<std::string> requests = server.Requests();
    ASSERT_GT(requests.size(), requestsBefore);
    const std::string& next = requests[requestsBefore];
    EXPECT_NE(next.find("\r\nRange: bytes="), std::string::npos) << next;
    EXPECT_NE(next.find("\r\nIf-Range: \"v1\"\r\n"), std::string::npos) << next;
    if (GetParam().continues) {
        EXPECT_EQ(log.Last(NoticeContinued), static_cast<double>(record->bytesWritten()));
        EXPECT_EQ(ended.resumedFrom, record->bytesWritten());
        EXPECT_LE(server.BodyBytesSent() - sentBefore,
                  static_cast<long long>(kSize - record->bytesWritten()) + kOverSend);
    } else {
        EXPECT_EQ(log.Count(NoticeContinued), 0);
        EXPECT_EQ(ended.resumedFrom, -1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Server, DownloadContinue,
    ::testing::Values(
        ContinueCase{"same file", [](HttpTestServer&, Resource&) {}, true},
        ContinueCase{"file changed",
                     [](HttpTestServer& server, Resource& resource) {
                         resource.body = Body(5);
                         resource.etag = "\"v2\"";
                         server.Serve("/f.bin", resource);
                     },
                     false},
        ContinueCase{"Range ignored",
                     [](HttpTestServer& server, Resource& resource) {
                         resource.ignoreRange = true;
                         server.Serve("/f.bin", resource);
                     },
                     false}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

std::string Tool() { return std::string(CORVALE_BINARY_DIR) + "/tests/transfer/transfer_download_tool"; }

// Killed at about half, then started again: only what the record misses is fetched.
TEST(DownloadProcess, AKilledDownloadIsContinuedByTheNextStart) {
    HttpTestServer server;
    ASSERT_TRUE(server.listening());
    Resource resource;
    resource.body = Body();
    resource.etag = "\"v1\"";
    resource.chunkPauseMs = 150;  // about 1 MB/s, so the record is brought up to date on the way
    server.Serve("/f.bin", resource);
    Place place;
    {
        ChildProcess tool({Tool(), server.Url("/f.bin"), place.Target(),
                           place.records.path().string()},
                          "size", 10000);
        ASSERT_TRUE(tool.ready());
        for (std::string line; !(line = tool.WaitForLine("bytes", 20000)).empty();)
            if (std::stoll(line.substr(6)) >= static_cast<long long>(kSize / 2)) break;
        const int status = tool.End(SIGKILL, 5000);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    const std::optional<detail::PartRecord> record =
        detail::LoadRecord(place.records.path(), place.folder.path() / "f.bin.part");
    ASSERT_TRUE(record);
    EXPECT_GT(record->bytesWritten(), 0);
    EXPECT_FALSE(fs::exists(place.folder.path() / "f.bin"));

    resource.chunkPauseMs = 2;
    server.Serve("/f.bin", resource);
    const long long sentBefore = server.BodyBytesSent();
    NoticeLog log;
    Download download(place.records.path());
    const DownloadOutcome ended =
        RunToEnd(download, Task(server.Url("/f.bin"), place.Target(), log), log);
    ExpectComplete(place, "f.bin", *resource.body, ended);
    EXPECT_LE(server.BodyBytesSent() - sentBefore,
              static_cast<long long>(kSize - record->bytesWritten()) + kOverSend);
}

// Over the process's file size limit (as on a full disk): a clear fault, and a record that
// claims no byte the part file does not hold.
TEST(DownloadProcess, AFullDiskEndsTheTaskWithItsRecordConsistent) {
    HttpTestServer server;
    ASSERT_TRUE(server.listening());
    Resource resource;
    resource.body = Body();
    resource.sendContentLength = false;  // no size to set aside: the writes themselves fail
    server.Serve("/f.bin", resource);
    Place place;
    ChildProcess tool({"/usr/bin/prlimit", "--fsize=1000000", Tool(), server.Url("/f.bin"),
                       place.Target(), place.records.path().string()},
                      "", 0);
    const std::string ended = tool.WaitForLine("ended", 60000);
    EXPECT_EQ(ended, "ended fault=" + std::to_string(static_cast<int>(DownloadFault::DiskFull)));
    EXPECT_EQ(tool.End(0, 10000) >> 8, 1);
    EXPECT_FALSE(fs::exists(place.folder.path() / "f.bin"));
    const fs::path part = place.folder.path() / "f.bin.part";
    ASSERT_TRUE(fs::exists(part));
    const std::string written = testing::ReadFile(part);
    EXPECT_EQ(written, resource.body->substr(0, written.size()));
    const std::optional<detail::PartRecord> record =
        detail::LoadRecord(place.records.path(), part);
    ASSERT_TRUE(record);
    for (const auto& [start, end] : record->written) EXPECT_LE(end, written.size());
}

}  // namespace
}  // namespace corvale::transfer
