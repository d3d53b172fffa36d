// The download facility against a server that misbehaves on purpose: a broken transfer leaves
// no file, and a name the server gives keeps the file inside the folder it was meant for.
#include <gtest/gtest.h>

#include <algorithm>

#include "hostile_server.h"
#include "test_support.h"
#include "text/charset.h"
#include "transfer/download.h"

namespace corvale::hostile {
namespace {

namespace fs = std::filesystem;
using transfer::Download;
using transfer::NoticeEnded;
using transfer::TaskParam;
using transfer::testing::NoticeLog;
using transfer::testing::ScratchFolder;

TaskParam DownloadInto(const fs::path& folder, const std::string& url, NoticeLog& log) {
    TaskParam task;
    task.remoteUrl = url;
    task.localPath = text::FromUtf8(folder.string() + "/");
    task.connections = 3;
    task.receiveTimeoutMs = 10000;
    task.onNotice = log.Callback();
    return task;
}

// Every regular file under root, relative to it.
std::vector<std::string> FilesUnder(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// A reset half-way through the body, and header lines without end (which the HTTP library
// breaks off at its own limit, so memory stays bounded).
TEST(HostileDownload, BrokenAnswersFailAndLeaveNoFile) {
    HostileServer server;
    ASSERT_TRUE(server.ready());
    for (const char* path : {"/reset-mid-body/r.bin", "/endless-headers/e.bin"}) {
        SCOPED_TRACE(path);
        ScratchFolder folder;
        NoticeLog log;
        Download download;
        ASSERT_TRUE(download.Start(DownloadInto(folder.path(), server.Url(path), log)));
        ASSERT_TRUE(log.WaitForEnds(1));
        EXPECT_FALSE(download.LastTaskOk());
        EXPECT_TRUE(FilesUnder(folder.path()).empty());
    }
}

// Names whose GBK bytes hold "\" or "|" as a second byte, absolute paths, dot names, over-long
// names and control bytes: the file lands in the folder, under a plain name.
TEST(HostileDownload, ServerNamesStayInsideTheFolder) {
    HostileServer server;
    ASSERT_TRUE(server.ready());
    const std::string file = HostileServer::FileBytes();
    struct Case {
        std::string path;
        std::string savedAs;  // UTF-8
    };
    const std::string longName = std::string(300, 'n') + ".txt";
    const Case cases[] = {
        {"/named/" + Hex("\xD6\x5C.txt") + "/f", "謀.txt"},           // 謀 = D6 5C
        {"/named/" + Hex("\x83\x7C|.txt") + "/f", "億|.txt"},         // 億 = 83 7C
        {"/named/" + Hex("\xD6\x5C\\..\\x") + "/f", "謀x"},
        {"/named/" + Hex("/etc/x") + "/f", "etcx"},
        {"/named/" + Hex("..") + "/f", "download"},
        {"/named/" + Hex(longName) + "/f", std::string(196, 'n') + ".txt"},
        {"/named-ext/a%0D%0Ab%00c%2F..%2Fd.txt/f", "abcd.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savedAs);
        ScratchFolder root;
        const fs::path target = root.path() / "a" / "target";
        fs::create_directories(target);
        NoticeLog log;
        Download download;
        ASSERT_TRUE(download.Start(DownloadInto(target, server.Url(c.path), log)));
        ASSERT_TRUE(log.WaitForEnds(1));
        EXPECT_TRUE(download.LastTaskOk());
        EXPECT_EQ(FilesUnder(root.path()),
                  std::vector<std::string>{"a/target/" + c.savedAs});
        EXPECT_TRUE(transfer::testing::ReadFile(target / c.savedAs) == file);
    }
}

}  // namespace
}  // namespace corvale::hostile
