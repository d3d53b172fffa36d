#include "text/support_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corvale::supportlog {
namespace {

namespace fs = std::filesystem;

TEST(SupportLog, RedactUrlKeepsTheAddressAndHidesWhatIdentifiesTheMember) {
    const struct {
        const char* url;
        const char* logged;
    } cases[] = {
        {"http://127.0.0.1:18080/csx.php", "http://127.0.0.1:18080/csx.php"},
        {"http://disk.example.com/get/tx.php?pid=4d25c594",
         "http://disk.example.com/get/tx.php?pid=***"},
        {"http://h/post/cjml.php?zh=demo&mm=secret&flag&x=",
         "http://h/post/cjml.php?zh=***&mm=***&flag&x=***"},
        {"http://h/tjwj.php?wjdl=a.txt&bsm=k#top", "http://h/tjwj.php?wjdl=***&bsm=***#***"},
        {"ftp://uplink:Tq8wLm@127.0.0.1:18021/web/a.txt", "ftp://***@127.0.0.1:18021/web/a.txt"},
        {"http://h/a@b/c", "http://h/a@b/c"},  // an "@" in the path names no user
        {"http://h/\xc4\xe3 x.php\r\n", "http://h/%C4%E3%20x.php%0D%0A"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(RedactUrl(c.url), c.logged) << c.url;
}

class SupportLogFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "corvale-log-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        file_ = folder_ / "state" / "corvale" / "corvale.log";
    }
    void TearDown() override {
        Close();
        fs::remove_all(folder_);
    }

    static std::vector<std::string> Lines(const fs::path& file) {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    fs::path folder_;
    fs::path file_;
};

TEST_F(SupportLogFile, LinesGoOnlyToAnOpenLogOneEntryALine) {
    Error("net", "dropped before the log is open");
    EXPECT_FALSE(fs::exists(file_));

    Open({.file = file_, .program = "corvale"});
    Error("net", "request failed:\nsecond line");
    Warning("transfer", "slow");
    Close();
    Error("net", "dropped after");

    const std::vector<std::string> lines = Lines(file_);
    ASSERT_EQ(lines.size(), 2u);
    const std::string process = "corvale[" + std::to_string(::getpid()) + "]";
    EXPECT_NE(lines[0].find(process + " error net: request failed: second line"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(process + " warning transfer: slow"), std::string::npos) << lines[1];

    // The folder is made private to the user, and so is the file.
    struct stat status {};
    ASSERT_EQ(::stat(file_.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(SupportLogFile, RotatedBySizeKeepingTheNewestFiles) {
    Open({.file = file_, .program = "p", .maxBytes = 400, .keptFiles = 2});
    for (int i = 0; i < 40; ++i) Warning("test", "entry " + std::to_string(i));

    std::vector<std::string> all;
    for (const fs::path& file :
         {fs::path(file_.string() + ".2"), fs::path(file_.string() + ".1"), file_}) {
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_LE(fs::file_size(file), 400u) << file;
        for (const std::string& line : Lines(file)) all.push_back(line);
    }
    EXPECT_FALSE(fs::exists(file_.string() + ".3"));
    // What is kept is the newest entries, in order, up to the last one.
    ASSERT_FALSE(all.empty());
    const std::string last = all.back();
    EXPECT_TRUE(last.ends_with("entry 39")) << last;
    for (size_t i = 1; i < all.size(); ++i) {
        const int previous = std::atoi(all[i - 1].substr(all[i - 1].rfind(' ')).c_str());
        const int current = std::atoi(all[i].substr(all[i].rfind(' ')).c_str());
        EXPECT_EQ(current, previous + 1);
    }
}

}  // namespace
}  // namespace corvale::supportlog
