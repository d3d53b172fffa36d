#include "transfer/ftp_upload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "ftp_test_server.h"
#include "test_support.h"
#include "text/charset.h"
#include "transfer/md5.h"
#include "transfer/retry_policy.h"

namespace corvale::transfer {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::FtpTestServer;
using testing::NoticeLog;
using testing::ScratchFolder;

// An upload as the upload flow fills it in, for local file path (UTF-8) to "/web/" + remoteName.
TaskParam UploadTask(const FtpTestServer& server, const fs::path& path,
                     const std::string& remoteName, NoticeLog& log) {
    TaskParam task;
    task.kind = TaskKind::Upload;
    task.remoteUrl = server.Url(remoteName);
    task.localPath = text::FromUtf8(path.string());
    task.userName = testing::kFtpUser;
    task.password = testing::kFtpPassword;
    task.connectTimeoutMs = task.sendTimeoutMs = task.receiveTimeoutMs = 5000;
    task.sendBlockSize = 20480;
    task.transferType = TransferType::ByExtension;
    task.onNotice = log.Callback();
    return task;
}

bool HasCommand(const std::vector<std::string>& commands, const std::string& prefix) {
    return std::any_of(commands.begin(), commands.end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

std::string WithCrLf(const std::string& bytes) {
    std::string wire;
    for (char c : bytes) {
        if (c == '\n') wire.push_back('\r');
        wire.push_back(c);
    }
    return wire;
}

// The extension decides the transfer type: ASCII mode only for text formats, in any letter
// case, binary for everything else. Either way the file arrives with its own bytes (a binary
// file that ends in a CR too), and in ASCII mode its line ends travel as CRLF.
TEST(FtpUpload, TransferTypeByExtensionAndBytesThatArrive) {
    static const char kMixed[] = "one\ntwo\r\nbin\0\xff\x80 tail\n\nend";
    const std::string mixed(kMixed, sizeof kMixed - 1);
    const std::string endsInCr = "%PDF-1.4\n\x80\x81\n%%EOF\r";
    struct Case {
        std::string localName;  // UTF-8
        std::string content;
        bool binary;
    };
    const Case cases[] = {
        {"a.rar", mixed, true},
        {"a.RAR", mixed, true},
        {"a.7z", mixed, true},
        {"report.pdf", endsInCr, true},
        {"clip.mp4", endsInCr, true},
        {"photo.jpeg", mixed, true},
        {"letter.doc", endsInCr, true},
        {"app.apk", mixed, true},
        {"empty.rar", "", true},
        {"no-extension", mixed, true},
        {"压缩包.zip", mixed, true},  // GBK bytes on the command line and in the stored name
        {"notes.txt", "one\ntwo\nend", false},
        {"NOTES.TXT", "one\n", false},
        {"page.html", "<p>\n</p>\n", false},
        {"data.csv", "a,b\n1,2\n", false},
        {"txt", mixed, true},  // a name, not an extension
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.localName);
        FtpTestServer server;
        ASSERT_TRUE(server.ready());
        ScratchFolder folder;
        const fs::path local = folder.path() / c.localName;
        testing::WriteFile(local, c.content);
        const std::string remoteName = text::FromUtf8(c.localName);
        NoticeLog log;
        FtpUpload upload;
        upload.Start(UploadTask(server, local, remoteName, log));
        ASSERT_TRUE(log.WaitForEnds(1));

        EXPECT_TRUE(upload.LastTaskOk());
        const auto commands = server.Commands();
        EXPECT_TRUE(HasCommand(commands, c.binary ? "TYPE I" : "TYPE A"));
        EXPECT_TRUE(HasCommand(commands, "STOR /web/" + remoteName));
        EXPECT_TRUE(HasCommand(commands, "QUIT"));
        // A binary upload is confirmed by the server's size; an ASCII one cannot be.
        EXPECT_EQ(HasCommand(commands, "SIZE /web/" + remoteName), c.binary);
        EXPECT_EQ(server.Wire(), c.binary ? c.content : WithCrLf(c.content));
        EXPECT_EQ(testing::ReadFile(server.Stored(remoteName)), c.content);
        const double size = static_cast<double>(c.content.size());
        EXPECT_EQ(log.Last(NoticeSize), size);
        EXPECT_EQ(log.Sum(NoticeBlock), size);
        EXPECT_EQ(log.Last(NoticeEnded), size);
    }
}

TEST(FtpUpload, FallsBackToActiveModeWhenPassiveIsRefused) {
    FtpTestServer server("refuse-pasv");
    ASSERT_TRUE(server.ready());
    ScratchFolder folder;
    const std::string content = testing::RandomBytes(300000);
    testing::WriteFile(folder.path() / "b.rar", content);
    NoticeLog log;
    FtpUpload upload;
    upload.Start(UploadTask(server, folder.path() / "b.rar", "b.rar", log));
    ASSERT_TRUE(log.WaitForEnds(1));

    EXPECT_TRUE(upload.LastTaskOk());
    const auto commands = server.Commands();
    EXPECT_TRUE(HasCommand(commands, "PASV"));
    EXPECT_TRUE(HasCommand(commands, "PORT 127,0,0,1,"));
    EXPECT_EQ(testing::ReadFile(server.Stored("b.rar")), content);
}

int CountCommands(const std::vector<std::string>& commands, const std::string& prefix) {
    return static_cast<int>(
        std::count_if(commands.begin(), commands.end(),
                      [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

// A permanent fault ends the task at once: one login, one failed end notice, no file.
TEST(FtpUpload, PermanentFaultsEndTheTaskAtOnce) {
    struct Case {
        const char* fault;
        const char* lastCommand;  // the client got this far
    };
    const Case cases[] = {
        {"refuse-login", "PASS"},     // 530
        {"refuse-stor", "STOR"},      // 550
        {"refuse-stor=553", "STOR"},  // 553
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        FtpTestServer server(c.fault);
        ASSERT_TRUE(server.ready());
        ScratchFolder folder;
        testing::WriteFile(folder.path() / "c.rar", testing::RandomBytes(1000));
        NoticeLog log;
        FtpUpload upload;
        upload.Start(UploadTask(server, folder.path() / "c.rar", "c.rar", log));
        ASSERT_TRUE(log.WaitForEnds(1, 30s));

        EXPECT_EQ(upload.LastTaskOutcome(), UploadOutcome::FailedForGood);
        EXPECT_FALSE(upload.Running());
        EXPECT_EQ(log.Count(NoticeEnded), 1);
        EXPECT_EQ(log.Last(NoticeEnded), 0);
        const auto commands = server.Commands();
        EXPECT_EQ(CountCommands(commands, "USER"), 1);
        EXPECT_TRUE(HasCommand(commands, c.lastCommand));
        EXPECT_EQ(server.StoredNames(), std::vector<std::string>{});
    }
}

// A transient fault is tried again up to five times; the task then ends as one that can be
// continued. No reply to STOR waits out the pauses between tries (15 s); a data connection
// that takes bytes and then stalls is tried again at once.
TEST(FtpUpload, TimeOutsAreTriedFiveTimes) {
    struct Case {
        const char* fault;
        std::size_t fileSize;
    };
    const Case cases[] = {
        {"dead-data", 1000},       // no answer to STOR: the receive time-out ends each try
        {"stall-data", 16 << 20},  // data never read: the send time-out ends each try
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        FtpTestServer server(c.fault);
        ASSERT_TRUE(server.ready());
        ScratchFolder folder;
        testing::WriteFile(folder.path() / "c.rar", testing::RandomBytes(c.fileSize));
        NoticeLog log;
        FtpUpload upload;
        TaskParam task = UploadTask(server, folder.path() / "c.rar", "c.rar", log);
        task.receiveTimeoutMs = task.sendTimeoutMs = 1000;
        upload.Start(task);
        ASSERT_TRUE(log.WaitForEnds(1, 60s));

        EXPECT_EQ(upload.LastTaskOutcome(), UploadOutcome::FailedCanContinue);
        EXPECT_EQ(log.Count(NoticeEnded), 1);
        EXPECT_LT(log.Last(NoticeEnded), static_cast<double>(c.fileSize));
        EXPECT_EQ(CountCommands(server.Commands(), "USER"), kMaxTries);
        EXPECT_EQ(server.StoredNames(), std::vector<std::string>{});
    }
}

// Faults of the data connection and of the server's copy, each hit once: the upload goes on
// from what the server holds, or starts the file over where that cannot be trusted, and the
// server ends up with the local file's bytes and nothing else.
TEST(FtpUpload, TransientFaultsAreRepairedByAnotherTry) {
    constexpr std::size_t kSize = 3 << 20;
    constexpr std::size_t kCut = 1 << 20;
    const std::string cutAt = std::to_string(kCut);
    struct Case {
        std::string fault;
        std::string name;                   // its extension decides binary or ASCII
        std::vector<std::string> expected;  // commands the repair must have sent
        std::vector<std::string> unwanted;  // commands it must not have sent
        bool continued;                     // went on from the server's bytes (code 19)
        int stores;                         // STOR and APPE commands in all
    };
    // clang-format off
    const Case cases[] = {
        {"cut-at=" + cutAt, "a.rar",
         {"SIZE /web/a.rar", "RETR /web/a.rar", "REST " + cutAt}, {"APPE"}, true, 2},
        {"cut-at=" + cutAt + ",no-rest", "a.rar", {"APPE /web/a.rar"}, {}, true, 2},
        {"cut-at=0", "a.rar", {"SIZE /web/a.rar"}, {"REST"}, false, 2},  // reset before any byte
        {"cut-and-change=" + cutAt, "a.rar", {"RETR /web/a.rar"}, {"APPE"}, false, 2},
        {"cut-at=" + cutAt + ",no-size", "a.rar", {}, {"REST", "APPE"}, false, 2},
        {"cut-at=" + cutAt, "a.txt", {}, {"SIZE", "REST", "APPE"}, false, 2},  // ASCII
        {"short-store=1000", "a.rar", {"REST " + std::to_string(kSize - 1000)}, {}, true, 2},
        // The whole file arrived, but its 226 did not: the server's copy is found complete.
        {"lose-226", "a.rar", {"RETR /web/a.rar"}, {"APPE"}, true, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault + " " + c.name);
        FtpTestServer server(c.fault);
        ASSERT_TRUE(server.ready());
        ScratchFolder folder;
        std::string content = testing::RandomBytes(kSize, 23);
        if (c.name == "a.txt")  // text without CR, so the ASCII conversion keeps it as it is
            for (std::size_t i = 0; i < content.size(); ++i)
                content[i] = i % 64 == 63 ? '\n' : static_cast<char>('a' + (content[i] & 15));
        testing::WriteFile(folder.path() / c.name, content);
        NoticeLog log;
        FtpUpload upload;
        upload.Start(UploadTask(server, folder.path() / c.name, c.name, log));
        ASSERT_TRUE(log.WaitForEnds(1, 60s));

        EXPECT_EQ(upload.LastTaskOutcome(), UploadOutcome::Stored);
        EXPECT_EQ(Md5HexOfFile(server.Stored(c.name)), Md5HexOfFile(folder.path() / c.name));
        EXPECT_EQ(server.StoredNames(), std::vector<std::string>{c.name});
        EXPECT_EQ(log.Last(NoticeEnded), static_cast<double>(kSize));
        EXPECT_EQ(log.Count(NoticeContinued), c.continued ? 1 : 0);
        const auto commands = server.Commands();
        EXPECT_EQ(CountCommands(commands, "USER"), 2);
        EXPECT_EQ(CountCommands(commands, "STOR") + CountCommands(commands, "APPE"), c.stores);
        for (const std::string& command : c.expected) EXPECT_TRUE(HasCommand(commands, command));
        for (const std::string& command : c.unwanted) EXPECT_FALSE(HasCommand(commands, command));
    }
}

// A server gone for good: every try fails, and the task ends as one that can be continued.
// Once the server is back, an upload told to continue goes on from the part it kept.
TEST(FtpUpload, ContinuesAPartKeptByAServerThatWasGone) {
    constexpr std::size_t kSize = 3 << 20;
    constexpr std::size_t kCut = 1 << 20;
    FtpTestServer server("cut-then-exit=" + std::to_string(kCut));
    ASSERT_TRUE(server.ready());
    ScratchFolder folder;
    testing::WriteFile(folder.path() / "g.zip", testing::RandomBytes(kSize, 5));
    NoticeLog log;
    FtpUpload upload;
    upload.Start(UploadTask(server, folder.path() / "g.zip", "g.zip", log));
    ASSERT_TRUE(log.WaitForEnds(1, 60s));
    EXPECT_EQ(upload.LastTaskOutcome(), UploadOutcome::FailedCanContinue);
    EXPECT_EQ(fs::file_size(server.Stored("g.zip")), kCut);

    server.StartAgain();
    ASSERT_TRUE(server.ready());
    TaskParam task = UploadTask(server, folder.path() / "g.zip", "g.zip", log);
    task.continueFromServer = true;
    upload.Start(task);
    ASSERT_TRUE(log.WaitForEnds(2));

    EXPECT_EQ(upload.LastTaskOutcome(), UploadOutcome::Stored);
    EXPECT_EQ(Md5HexOfFile(server.Stored("g.zip")), Md5HexOfFile(folder.path() / "g.zip"));
    EXPECT_EQ(server.StoredNames(), std::vector<std::string>{"g.zip"});
    EXPECT_EQ(log.Last(NoticeContinued), static_cast<double>(kCut));
    EXPECT_TRUE(HasCommand(server.Commands(), "REST " + std::to_string(kCut)));
}

// Tasks that must not reach the server's command line: a target name that would break it, an
// unusable URL, a local file that is missing or has no clean name.
TEST(FtpUpload, UnusableTasksFailWithoutSendingAnything) {
    FtpTestServer server;
    ASSERT_TRUE(server.ready());
    ScratchFolder folder;
    testing::WriteFile(folder.path() / "d.rar", "data");
    const std::string localFile = text::FromUtf8((folder.path() / "d.rar").string());
    const std::string port = std::to_string(server.port());
    struct Case {
        std::string url;
        std::string localPath;  // GBK
    };
    const Case cases[] = {
        {server.Url("x.rar\r\nDELE d.rar"), localFile},
        {server.Url("x\n.rar"), localFile},
        {server.Url(std::string("x\0.rar", 6)), localFile},
        {server.Url(""), localFile},                             // no file name
        {"http://127.0.0.1:" + port + "/web/x.rar", localFile},  // not ftp
        {"ftp://127.0.0.1:99999/web/x.rar", localFile},          // no such port
        {"ftp:///web/x.rar", localFile},                         // no host
        {server.Url("x.rar"), localFile + ".missing"},
        {server.Url("x.rar"), "\xff\xfe.rar"},                          // not GBK
        {server.Url("x.rar"), text::FromUtf8(folder.path().string())},  // a directory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.localPath);
        NoticeLog log;
        FtpUpload upload;
        TaskParam task = UploadTask(server, folder.path() / "d.rar", "unused", log);
        task.remoteUrl = c.url;
        task.localPath = c.localPath;
        upload.Start(task);
        ASSERT_TRUE(log.WaitForEnds(1));
        EXPECT_FALSE(upload.LastTaskOk());
        EXPECT_EQ(log.Last(NoticeEnded), 0);
    }
    EXPECT_FALSE(HasCommand(server.Commands(), "USER"));
    EXPECT_EQ(testing::ReadFile(folder.path() / "d.rar"), "data");
}

TEST(FtpUpload, LargeFileArrivesWhole) {
    FtpTestServer server;
    ASSERT_TRUE(server.ready());
    ScratchFolder folder;
    const std::size_t size = (50u << 20) + 1234;  // a short last block
    testing::WriteFile(folder.path() / "big.rar", testing::RandomBytes(size, 11));
    NoticeLog log;
    FtpUpload upload;
    std::atomic<std::int64_t> highestSeenInNotice{0};
    std::atomic<int> blocksOfTheTasksSize{0}, otherBlocks{0}, lastBlock{0};
    log.onNotice = [&](int code, const TaskParam& task, double value) {
        if (code != NoticeBlock) return;
        highestSeenInNotice = upload.BytesTransferred();
        (value == task.sendBlockSize ? blocksOfTheTasksSize : otherBlocks)++;
        lastBlock = static_cast<int>(value);
    };
    upload.Start(UploadTask(server, folder.path() / "big.rar", "big.rar", log));

    // Read from outside while it runs: never decreasing, never above the size.
    std::int64_t previous = 0;
    bool monotonic = true;
    while (!log.WaitForEnds(1, 20ms)) {
        const std::int64_t now = upload.BytesTransferred();
        if (upload.Running() && now < previous) monotonic = false;
        previous = std::max(previous, now);
    }
    EXPECT_TRUE(monotonic);
    EXPECT_LE(previous, static_cast<std::int64_t>(size));

    EXPECT_TRUE(upload.LastTaskOk());
    EXPECT_EQ(highestSeenInNotice.load(), static_cast<std::int64_t>(size));
    // One notice per block of the task's size, whatever the file is read in.
    EXPECT_EQ(blocksOfTheTasksSize.load(), static_cast<int>(size / 20480));
    EXPECT_EQ(otherBlocks.load(), 1);
    EXPECT_EQ(lastBlock.load(), static_cast<int>(size % 20480));
    EXPECT_EQ(log.Last(NoticeEnded), static_cast<double>(size));
    EXPECT_EQ(upload.BytesTransferred(), 0);  // no task runs any more
    EXPECT_EQ(Md5HexOfFile(server.Stored("big.rar")), Md5HexOfFile(folder.path() / "big.rar"));
}

// The upload flow starts the next file from inside the end notice of the previous one.
TEST(FtpUpload, NextUploadStartsFromInsideTheEndNotice) {
    FtpTestServer server;
    ASSERT_TRUE(server.ready());
    ScratchFolder folder;
    const std::vector<std::string> names = {"q1.rar", "q2.rar", "q3.rar"};
    for (const std::string& name : names) testing::WriteFile(folder.path() / name, name + " bytes");

    NoticeLog log;
    FtpUpload upload;
    std::atomic<std::size_t> next{1};
    std::atomic<int> okInsideNotice{0};
    std::atomic<int> acceptedStarts{0};
    log.onNotice = [&](int code, const TaskParam&, double) {
        if (code != NoticeEnded) return;
        okInsideNotice += upload.LastTaskOk();
        const std::size_t index = next++;
        if (index < names.size())
            acceptedStarts +=
                upload.Start(UploadTask(server, folder.path() / names[index], names[index], log));
    };
    upload.Start(UploadTask(server, folder.path() / names[0], names[0], log));
    ASSERT_TRUE(log.WaitForEnds(3));

    EXPECT_EQ(acceptedStarts.load(), 2);
    EXPECT_EQ(okInsideNotice.load(), 3);
    for (const std::string& name : names)
        EXPECT_EQ(testing::ReadFile(server.Stored(name)), name + " bytes");
}

TEST(FtpUpload, StopEndsAStalledUploadAndDestructionStaysSilent) {
    FtpTestServer server("stall-data");
    ASSERT_TRUE(server.ready());
    ScratchFolder folder;
    testing::WriteFile(folder.path() / "s.rar", testing::RandomBytes(16 << 20));
    NoticeLog log;
    {
        FtpUpload upload;
        TaskParam task = UploadTask(server, folder.path() / "s.rar", "s.rar", log);
        task.sendTimeoutMs = task.receiveTimeoutMs = 120000;  // only a stop can end it in time
        upload.Start(task);
        for (int i = 0; i < 500 && upload.BytesTransferred() == 0; ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(upload.Running());
        upload.Stop();
        EXPECT_FALSE(upload.Running());
        ASSERT_TRUE(log.WaitForEnds(1, 0ms));  // Stop joined: the end notice has come
        EXPECT_FALSE(upload.LastTaskOk());

        upload.Start(task);  // left running: the destructor ends it
        for (int i = 0; i < 500 && upload.BytesTransferred() == 0; ++i)
            std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(log.Count(NoticeEnded), 1);
}

}  // namespace
}  // namespace corvale::transfer
