#include "updown/upload_flow.h"

#include <gtest/gtest.h>

#include <string>

#include "updown/upload_registration.h"

namespace corvale::updown {
namespace {

TEST(UploadPercent, RoundsHalfUpAndStaysWithinTheBar) {
    struct Case {
        double sent;
        double size;
        int percent;
    };
    const Case cases[] = {
        {0, 300000, 0},
        {1, 8, 13},  // 12.5 rounds up
        {1, 3, 33},
        {2, 3, 67},
        {299999, 300000, 100},
        {300000, 300000, 100},
        {450000, 300000, 100},  // the file grew while it was sent
        {0, 0, 100},            // an empty file is wholly sent
        {0, -1, 0},             // no such file
    };
    for (const Case& c : cases)
        EXPECT_EQ(UploadPercent(c.sent, c.size), c.percent) << c.sent << " of " << c.size;
}

TEST(UploadPaths, NameAndFolderSplitAtTheLastSeparator) {
    struct Case {
        std::string path;
        std::string name;
        std::string folder;
    };
    const std::string chinese = "\xB1\xA8\xB8\xE6";  // GBK "报告"
    const Case cases[] = {
        {"/home/m/a.txt", "a.txt", "/home/m/"},
        {"/home/m/" + chinese + "/" + chinese + " 1.7z", chinese + " 1.7z",
         "/home/m/" + chinese + "/"},
        {"a.txt", "a.txt", ""},  // no separator: the whole path, no folder
        {"/a.txt", "a.txt", "/"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNameOfPath(c.path), c.name) << c.path;
        EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path;
    }
}

TEST(RegistrationConfirmed, NeedsTheExactMarker) {
    EXPECT_TRUE(RegistrationConfirmed("ok INSERT INTO `wenjian` (id) VALUES (1)"));
    EXPECT_FALSE(RegistrationConfirmed("insert into `wenjian` (id)"));
    EXPECT_FALSE(RegistrationConfirmed("INSERT INTO wenjian (id)"));
    EXPECT_FALSE(RegistrationConfirmed(std::string(255, '\0')));
    EXPECT_FALSE(RegistrationConfirmed(""));
}

// Names in a file list are written with character references for what HTML reserves.
TEST(NameFromListPage, TurnsReferencesBackIntoCharacters) {
    EXPECT_EQ(NameFromListPage("a&amp;b=c.txt"), "a&b=c.txt");
    EXPECT_EQ(NameFromListPage("&lt;x&gt; &quot;y&quot; &#39;z&#x27;.txt"), "<x> \"y\" 'z'.txt");
    EXPECT_EQ(NameFromListPage("&amp;lt;.txt"), "&lt;.txt");  // a reference written as text
    EXPECT_EQ(NameFromListPage("\xB1\xA8\xB8\xE6 1.7z"), "\xB1\xA8\xB8\xE6 1.7z");
}

}  // namespace
}  // namespace corvale::updown
