/*
 * Runs Download end to end against the local HTTP and FTP test servers and checks the saved files,
 * the notices collected by NoticeLog and, in one test, the exact request heads the server
 * received. Each test starts a task with Start, waits for its end notice through WaitForEnds, then
 * checks LastTaskOk, SavedPath and the contents of a scratch folder. The cases cover a file split
 * over three connections, servers that mishandle Range, failed tasks, names already taken or
 * pointing outside the target, redirects, refused URLs, a stop part way, chaining a second task
 * from an end notice, and FTP.
 */
#include "transfer/download.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "ftp_test_server.h"
#include "http_test_server.h"
#include "test_support.h"
#include "text/charset.h"
#include "transfer/md5.h"

namespace corvale::transfer {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::HttpTestServer;
using testing::NoticeLog;
using testing::Resource;
using testing::ScratchFolder;

// ExpectedHead compares every request head against this value byte for byte.
constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)";

// A download as the download window fills it in; local is a UTF-8 path, a directory when it
// ends in "/".
TaskParam DownloadTask(const std::string& url, const std::string& local, NoticeLog& log) {
    TaskParam task;
    task.kind = TaskKind::Download;
    task.remoteUrl = url;
    task.localPath = text::FromUtf8(local);
    // Three connections: the request-line test relies on this count for its requests at offsets 0,
    // 1 MiB and 2 MiB.
    task.connections = 3;
    task.connectTimeoutMs = 5000;
    task.sendTimeoutMs = 5001;
    task.receiveTimeoutMs = 10000;
    task.receiveBlockSize = 10240;
    // Every notice of the task goes to log, which WaitForEnds, Count and Last read.
    task.onNotice = log.Callback();
    return task;
}

// The trailing "/" makes localPath a directory, so the file's name comes from the server side.
std::string DirectoryOf(const ScratchFolder& folder) { return folder.path().string() + "/"; }

// A resource with only a body set; each test changes further fields on the copy it gets.
Resource Serving(std::shared_ptr<const std::string> body) {
    Resource resource;
    resource.body = std::move(body);
    return resource;
}

// Every regular file under root, as paths relative to it.
std::vector<std::string> FilesUnder(const fs::path& root) {
    std::vector<std::string> files;
    // Recursive, so that a file written into any subfolder is counted too.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
    // Sorted so that comparing with an expected vector does not depend on the order of directory
    // iteration.
    std::sort(files.begin(), files.end());
    return files;
}

// Builds the head expected for one request, with the header lines in a fixed order. A negative
// rangeStart leaves out the Range line; 1 << 20 adds "Range: bytes=1048576-", an open-ended range
// up to the end of the file.
std::string ExpectedHead(const HttpTestServer& server, const std::string& path,
                         const std::string& referer, long rangeStart) {
    std::string head =
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
        "\r\nAccept: */*\r\nReferer: " + referer + "\r\nUser-Agent: " + kUserAgent + "\r\n";
    if (rangeStart >= 0) head += "Range: bytes=" + std::to_string(rangeStart) + "-\r\n";
    return head + "Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
}

// The first connection learns the size; two more fetch the later thirds by Range. Every
// request carries exactly these lines, in this order.
TEST(Download, ThreeConnectionsSendExactlyTheseRequestLines) {
    HttpTestServer server;
    ASSERT_TRUE(server.listening());
    // 3 MiB splits into thirds on 1 MiB boundaries, at offsets 1048576 and 2097152.
    auto body = std::make_shared<const std::string>(testing::RandomBytes(3 << 20));
    server.Serve("/files/data.bin?pid=8", Serving(body));
    ScratchFolder folder;
    NoticeLog log;
    Download download;
    ASSERT_TRUE(download.Start(
        DownloadTask(server.Url("/files/data.bin?pid=8"), DirectoryOf(folder), log)));
    ASSERT_TRUE(log.WaitForEnds(1));

    EXPECT_TRUE(download.LastTaskOk());
    EXPECT_EQ(download.SavedPath(), folder.path() / "data.bin");
    EXPECT_EQ(testing::ReadFile(folder.path() / "data.bin"), *body);
    // NoticeSize and NoticeEnded both carry the byte count as a double.
    EXPECT_EQ(log.Last(NoticeSize), static_cast<double>(body->size()));
    EXPECT_EQ(log.Last(NoticeEnded), static_cast<double>(body->size()));

    std::vector<std::string> requests = server.Requests();
    // Exactly three: one request without Range and two with it, and no retries.
    ASSERT_EQ(requests.size(), 3u);
    const std::string path = "/files/data.bin?pid=8";
    // The expected Referer is the URL up to the last path segment, so it carries no query.
    const std::string referer = server.Url("/files");
    EXPECT_EQ(requests[0], ExpectedHead(server, path, referer, -1));
    // The two Range requests may arrive in either order. Sorting everything after the first puts
    // "bytes=1048576-" before "bytes=2097152-".
    std::sort(requests.begin() + 1, requests.end());
    EXPECT_EQ(requests[1], ExpectedHead(server, path, referer, 1 << 20));
    EXPECT_EQ(requests[2], ExpectedHead(server, path, referer, 2 << 20));
}

TEST(Download, LargeFileIsIdenticalToItsSource) {
    HttpTestServer server;
    ASSERT_TRUE(server.listening());
    // 50 MiB, seeded with 23, so the file is large enough for many progress readings.
    auto body = std::make_shared<const std::string>(testing::RandomBytes(50u << 20, 23));
    server.Serve("/big.bin", Serving(body));
    ScratchFolder source;
    // The same bytes are written to disk so that both sides are hashed by Md5HexOfFile.
    testing::WriteFile(source.path() / "big.bin", *body);
    ScratchFolder folder;
    NoticeLog log;
    Download download;
    ASSERT_TRUE(download.Start(DownloadTask(server.Url("/big.bin"), DirectoryOf(folder), log)));
    std::int64_t readings = 0;
    while (!log.WaitForEnds(1, 50ms)) readings += download.BytesSinceLastReading();
    // One last reading after the end catches the bytes that came after the final poll.
    readings += download.BytesSinceLastReading();

    EXPECT_TRUE(download.LastTaskOk());
    EXPECT_EQ(readings, static_cast<std::int64_t>(body->size()));
    // The test expects BytesTransferred to read 0 once the task has ended.
    EXPECT_EQ(download.BytesTransferred(), 0);
    EXPECT_EQ(Md5HexOfFile(folder.path() / "big.bin"), Md5HexOfFile(source.path() / "big.bin"));
}

// Servers that do not honour Range, or break off, still give a complete and exact file, with
// no byte counted twice. The first answer comes slowly, so that the Range connections answer
// while it is still on its first third.
TEST(Download, ServerQuirksStillGiveTheExactFile) {
    struct Case {
        const char* name;
        void (*apply)(Resource&);
        // Bounds on the number of requests the server may see for the case.
        std::size_t fewestRequests, mostRequests;
    };
    const Case cases[] = {
        // The first connection goes on through the whole file.
        {"ignores Range", [](Resource& r) { r.ignoreRange = true; }, 3, 3},
        {"wrong Content-Range", [](Resource& r) { r.wrongContentRange = true; }, 3, 3},
        // The missing rest of a region is asked for again; but where the connection before
        // the region reaches it before the region's own answer has come (seen once in the
        // sanitizer build), that connection goes on into it, and nothing is asked again.
        {"one Range answer breaks off", [](Resource& r) { r.breakRangeAnswers = 1; }, 3, 4},
        {"two Range answers break off", [](Resource& r) { r.breakRangeAnswers = 2; }, 3, 5},
        // No size, no Range: one connection until the server closes.
        {"no Content-Length", [](Resource& r) { r.sendContentLength = false; }, 1, 1},
    };
    auto body = std::make_shared<const std::string>(testing::RandomBytes(3 << 20, 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server;
        ASSERT_TRUE(server.listening());
        Resource resource = Serving(body);
        resource.wholeAnswerPauseMs = 10;
        c.apply(resource);
        server.Serve("/q.bin", resource);
        ScratchFolder folder;
        NoticeLog log;
        Download download;
        ASSERT_TRUE(download.Start(DownloadTask(server.Url("/q.bin"), DirectoryOf(folder), log)));
        ASSERT_TRUE(log.WaitForEnds(1));

        EXPECT_TRUE(download.LastTaskOk());
        // Comparing with == inside EXPECT_TRUE keeps a failure from printing both 3 MiB strings.
        EXPECT_TRUE(testing::ReadFile(folder.path() / "q.bin") == *body);
        EXPECT_EQ(log.Last(NoticeSize), static_cast<double>(body->size()));
        EXPECT_EQ(log.Last(NoticeEnded), static_cast<double>(body->size()));
        // The request count must stay between the case's fewest and most, so a retry loop would
        // fail here.
        EXPECT_GE(server.Requests().size(), c.fewestRequests);
        EXPECT_LE(server.Requests().size(), c.mostRequests);
    }
}

// A failed task says so, and leaves no file behind: neither an error page nor a partial file
// (without a record folder nothing could continue it, so its part file goes too).
TEST(Download, FailuresLeaveNoFileBehind) {
    struct Case {
        const char* name;
        void (*apply)(Resource&);
    };
    const Case cases[] = {
        {"not found", [](Resource& r) { r.status = 404; }},
        {"every answer breaks off", [](Resource& r) { r.breakEveryAnswer = true; }},
    };
    auto body = std::make_shared<const std::string>(testing::RandomBytes(1 << 20, 9));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server;
        ASSERT_TRUE(server.listening());
        Resource resource = Serving(body);
        c.apply(resource);
        server.Serve("/f.bin", resource);
        ScratchFolder folder;
        NoticeLog log;
        Download download;
        TaskParam task = DownloadTask(server.Url("/f.bin"), DirectoryOf(folder), log);
        // A short receive timeout makes each broken try end quickly; the wait below allows 60 s
        // for all the tries together.
        task.receiveTimeoutMs = 1000;
        ASSERT_TRUE(download.Start(task));
        ASSERT_TRUE(log.WaitForEnds(1, 60s));
        EXPECT_FALSE(download.LastTaskOk());
        // Exactly one end notice, however many tries the task made.
        EXPECT_EQ(log.Count(NoticeEnded), 1);
        // Empty means neither the final name nor a part file remains.
        EXPECT_TRUE(FilesUnder(folder.path()).empty());
    }
}

// An existing file keeps its bytes: the facility asks (code 18) and saves under another name,
// or, told otherwise, writes nothing.
TEST(Download, ExistingFilesAreNeverOverwritten) {
    HttpTestServer server;
    ASSERT_TRUE(server.listening());
    auto body = std::make_shared<const std::string>("fresh bytes");
    server.Serve("/data.bin", Serving(body));
    struct Case {
        const char* name;
        bool intoDirectory;
        int answer;
        const char* savedAs;  // nullptr: nothing saved
    };
    const Case cases[] = {
        {"directory", true, 0, "data(2).bin"},
        {"full path", false, 0, "data(2).bin"},
        {"told not to rename", true, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        testing::WriteFile(folder.path() / "data.bin", "mine");
        // With data.bin and data(1).bin both taken, the first free numbered name is data(2).bin.
        testing::WriteFile(folder.path() / "data(1).bin", "mine too");
        NoticeLog log;
        // The answer NoticeLog gives to the name-taken notice: 0 in the rows that save under a new
        // name, 1 in the row that saves nothing.
        log.nameTakenAnswer = c.answer;
        Download download;
        const std::string local =
            c.intoDirectory ? DirectoryOf(folder) : (folder.path() / "data.bin").string();
        ASSERT_TRUE(download.Start(DownloadTask(server.Url("/data.bin"), local, log)));
        ASSERT_TRUE(log.WaitForEnds(1));

        // Asked exactly once, even though data(1).bin is taken as well.
        EXPECT_EQ(log.Count(NoticeNameTaken), 1);
        EXPECT_EQ(testing::ReadFile(folder.path() / "data.bin"), "mine");
        EXPECT_EQ(testing::ReadFile(folder.path() / "data(1).bin"), "mine too");
        EXPECT_EQ(download.LastTaskOk(), c.savedAs != nullptr);
        if (c.savedAs) {
            EXPECT_EQ(download.SavedPath(), folder.path() / c.savedAs);
            EXPECT_EQ(testing::ReadFile(folder.path() / c.savedAs), *body);
        }
        // Three files when something was saved (the two old ones and the new one), otherwise just
        // the two old ones.
        EXPECT_EQ(FilesUnder(folder.path()).size(), c.savedAs ? 3u : 2u);
    }
}

TEST(Download, NamesFromTheServerStayInsideTheDirectory) {
    HttpTestServer server;
    ASSERT_TRUE(server.listening());
    auto body = std::make_shared<const std::string>("payload");
    struct Case {
        const char* path;
        const char* contentDisposition;
        const char* savedAs;
    };
    const Case cases[] = {
        {"/get/file.bin", "attachment; filename=\"../../x\"", "x"},
        {"/get/file.bin", "attachment; filename=\"a/b\"", "ab"},
        {"/get/file.bin", "attachment; filename=\"\"", "file.bin"},
        {"/get/..%2F..%2Fy.txt", "", "y.txt"},
        {"/get/", "", "download"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + std::string(" ") + c.contentDisposition);
        Resource resource = Serving(body);
        resource.contentDisposition = c.contentDisposition;
        server.Serve(c.path, resource);
        ScratchFolder folder;
        // The target sits two levels below the scratch root. A name that escaped with "../../"
        // would land higher up, where FilesUnder, scanning from the root, would still see it.
        const fs::path target = folder.path() / "a" / "b" / "target";
        fs::create_directories(target);
        NoticeLog log;
        Download download;
        ASSERT_TRUE(download.Start(DownloadTask(server.Url(c.path), target.string() + "/", log)));
        ASSERT_TRUE(log.WaitForEnds(1));
        EXPECT_TRUE(download.LastTaskOk());
        // Exactly one file, under the target, with the expected name.
        EXPECT_EQ(FilesUnder(folder.path()),
                  std::vector<std::string>{"a/b/target/" + std::string(c.savedAs)});
    }
}

TEST(Download, FollowsARedirectAndNamesTheFileAfterItsTarget) {
    HttpTestServer server;
    ASSERT_TRUE(server.listening());
    auto body = std::make_shared<const std::string>(testing::RandomBytes(400000, 3));
    server.Serve("/real/name.bin", Serving(body));
    Resource redirect;
    redirect.location = server.Url("/real/name.bin");
    // The query path answers with a redirect to /real/name.bin.
    server.Serve("/zalei/yunxz1.php?pid=8412", redirect);
    ScratchFolder folder;
    NoticeLog log;
    Download download;
    ASSERT_TRUE(download.Start(
        DownloadTask(server.Url("/zalei/yunxz1.php?pid=8412"), DirectoryOf(folder), log)));
    ASSERT_TRUE(log.WaitForEnds(1));
    EXPECT_TRUE(download.LastTaskOk());
    // The file is named after the redirect's target, name.bin, not after the first URL.
    EXPECT_TRUE(testing::ReadFile(folder.path() / "name.bin") == *body);
}

TEST(Download, UnusableUrlsAreRefused) {
    const char* urls[] = {"",
                          "file:///etc/passwd",
                          "http://",
                          "http:///x",
                          "gopher://h/x",
                          "http://h/a b",
                          "http://h/a\r\nX-Injected: 1",
                          " http://h/x"};
    ScratchFolder folder;
    NoticeLog log;
    Download download;
    for (const char* url : urls) {
        // Each URL must be refused by Start itself, leaving no task running.
        EXPECT_FALSE(download.Start(DownloadTask(url, DirectoryOf(folder), log))) << url;
        EXPECT_FALSE(download.Running());
    }
    // Refused starts send no notice at all.
    EXPECT_TRUE(log.All().empty());
}

TEST(Download, StopEndsARunningDownloadAndRemovesItsFile) {
    HttpTestServer server;
    ASSERT_TRUE(server.listening());
    Resource resource = Serving(std::make_shared<const std::string>(testing::RandomBytes(1 << 20)));
    // The server stops sending after 200000 bytes and keeps the connection open.
    resource.stallAfterBytes = 200000;
    server.Serve("/slow.bin", resource);
    ScratchFolder folder;
    NoticeLog log;
    Download download;
    TaskParam task = DownloadTask(server.Url("/slow.bin"), DirectoryOf(folder), log);
    task.connections = 1;
    // One connection, and a timeout longer than the test, so only Stop can end the task.
    task.receiveTimeoutMs = 120000;  // only a stop can end it in time
    ASSERT_TRUE(download.Start(task));
    // Up to 1000 × 10 ms, about 10 s, for the first 200000 bytes to arrive.
    for (int i = 0; i < 1000 && download.BytesTransferred() < 200000; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(download.BytesTransferred(), 200000);
    // The first reading returns all 200000 bytes. The second returns 0, since nothing arrives
    // during the stall.
    EXPECT_EQ(download.BytesSinceLastReading(), 200000);
    EXPECT_EQ(download.BytesSinceLastReading(), 0);
    // The bytes go to the part file, sized to the whole file already; the final name waits.
    EXPECT_FALSE(fs::exists(folder.path() / "slow.bin"));
    // The part file is 1 << 20 = 1048576 bytes, the whole size, although only 200000 bytes have
    // come.
    EXPECT_EQ(fs::file_size(folder.path() / "slow.bin.part"), 1u << 20);

    download.Stop();
    EXPECT_FALSE(download.Running());
    // By the time Stop returns, the end notice has already been sent, exactly once.
    EXPECT_EQ(log.Count(NoticeEnded), 1);
    EXPECT_FALSE(download.LastTaskOk());
    EXPECT_TRUE(FilesUnder(folder.path()).empty());
}

// Start is refused while a task runs, and accepted from inside that task's end notice.
TEST(Download, OneTaskAtATimeAndTheNextFromTheEndNotice) {
    HttpTestServer server;
    ASSERT_TRUE(server.listening());
    Resource stalled = Serving(std::make_shared<const std::string>(testing::RandomBytes(100000)));
    // The stall keeps this task running while the second Start is tried.
    stalled.stallAfterBytes = 1000;
    server.Serve("/stalled.bin", stalled);
    server.Serve("/one.bin", Serving(std::make_shared<const std::string>("one")));
    server.Serve("/two.bin", Serving(std::make_shared<const std::string>("two")));
    ScratchFolder folder;
    NoticeLog log;
    Download download;
    ASSERT_TRUE(download.Start(DownloadTask(server.Url("/stalled.bin"), DirectoryOf(folder), log)));
    EXPECT_TRUE(download.Running());
    EXPECT_FALSE(download.Start(DownloadTask(server.Url("/one.bin"), DirectoryOf(folder), log)));
    download.Stop();
    ASSERT_EQ(log.Count(NoticeEnded), 1);

    NoticeLog chained;
    std::atomic<int> acceptedInsideNotice{0};
    // Start is called from inside the end notice of the first task.
    chained.onNotice = [&](int code, const TaskParam& task, double) {
        // Only one.bin's end starts a task, so the end of two.bin does not start another.
        if (code == NoticeEnded && task.remoteUrl == server.Url("/one.bin"))
            acceptedInsideNotice +=
                download.Start(DownloadTask(server.Url("/two.bin"), DirectoryOf(folder), chained));
    };
    ASSERT_TRUE(download.Start(DownloadTask(server.Url("/one.bin"), DirectoryOf(folder), chained)));
    // Two ends: one.bin and then two.bin.
    ASSERT_TRUE(chained.WaitForEnds(2));
    EXPECT_EQ(acceptedInsideNotice.load(), 1);
    EXPECT_EQ(testing::ReadFile(folder.path() / "one.bin"), "one");
    EXPECT_EQ(testing::ReadFile(folder.path() / "two.bin"), "two");
}

TEST(Download, FetchesFtpUrls) {
    testing::FtpTestServer server;
    ASSERT_TRUE(server.ready());
    const std::string content = testing::RandomBytes(500000, 31);
    // Stored gives the path of the file in the FTP server's own folder.
    testing::WriteFile(server.Stored("f.bin"), content);
    ScratchFolder folder;
    NoticeLog log;
    Download download;
    TaskParam task = DownloadTask(server.Url("f.bin"), DirectoryOf(folder), log);
    // The FTP server accepts these test credentials only.
    task.userName = testing::kFtpUser;
    task.password = testing::kFtpPassword;
    ASSERT_TRUE(download.Start(task));
    ASSERT_TRUE(log.WaitForEnds(1));
    EXPECT_TRUE(download.LastTaskOk());
    EXPECT_EQ(log.Last(NoticeSize), static_cast<double>(content.size()));
    EXPECT_TRUE(testing::ReadFile(folder.path() / "f.bin") == content);
}

}  // namespace
}  // namespace corvale::transfer
