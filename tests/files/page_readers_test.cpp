// The readers of the file list, folder, details and search pages on small fixtures, with the
// patterns and markers of the client's hidden fields as the program reads them.

#include "files/page_readers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gui/ui.h"
#include "shell/config.h"
#include "text/charset.h"
#include "text/text.h"
#include "ui/client_windows.h"

namespace corvale::files {
namespace {

using text::Gbk;

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(CORVALE_SOURCE_DIR) + "/tests/assets/files/" + name,
                     std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A hidden field's text (GBK) from the client's main or folder window.
std::string Field(const std::string& window, const std::string& control) {
    static gui::Ui* const windows = [] {
        shell::Config config;
        config.serviceBaseUrl = "http://pan.test/";
        auto* ui = new gui::Ui(ui::ClientWindows(config));
        ui->create("main");
        ui->create("folder");
        return ui;
    }();
    return windows->text(window, control);
}

FileListPage ReadFileList(const std::string& page) {
    return ReadFileListPage(page, Field("main", "编辑框38"), Field("main", "编辑框5"));
}

TEST(FileListPageTest, ReadsCountAndEntriesFromTheSectionOnly) {
    const FileListPage read = ReadFileList(Fixture("file_list.htm"));

    // "总共有99页" before the section marker is not the page count.
    EXPECT_EQ(read.pageCount, 3);
    EXPECT_EQ(read.section.rfind(Gbk(R"(dh">demo的文件：总共有3页)"), 0), 0u);
    EXPECT_EQ(read.section.find("</body>"), std::string::npos);

    // Names as the page means them (references decoded, line break kept); an id without "?pid="
    // reads 0; the entry without "下载量：" is not one.
    ASSERT_EQ(read.files.size(), 4u);
    EXPECT_EQ(read.files[0], (Entry{Gbk("报表&统计.xls"), 123}));
    EXPECT_EQ(read.files[1], (Entry{Gbk("会议\n纪要.doc"), 124}));
    EXPECT_EQ(read.files[2], (Entry{Gbk("无编号.txt"), 0}));
    // Without its `5px;">` the name keeps the HTML before it, and the entry is still listed.
    EXPECT_NE(read.files[3].name, Gbk("无边距.txt"));
    EXPECT_EQ(read.files[3].name.substr(read.files[3].name.size() - Gbk("无边距.txt").size()),
              Gbk("无边距.txt"));
    EXPECT_EQ(read.files[3].id, 46);
}

TEST(FileListPageTest, PageWithoutSectionMarkerIsReadAllTheSame) {
    std::string page = Fixture("file_list.htm");
    const std::string marker = Field("main", "编辑框38");
    page.erase(page.find(marker), marker.size());

    const FileListPage read = ReadFileList(page);
    // The section then starts early in the page, so the first "总共有" in it gives the count.
    EXPECT_EQ(read.pageCount, 99);
    EXPECT_EQ(read.files.size(), 4u);
}

TEST(FileListPageTest, PageCountThatIsNoNumberCountsAsNoPages) {
    const std::string marker = Field("main", "编辑框38");
    const struct {
        std::string page;
        int pageCount;
    } cases[] = {
        {"", 0},  // a failed fetch
        {marker + Gbk("dh\">总共有abc页</body>"), 0},
        {marker + Gbk("dh\">总共有页</body>"), 0},
        {marker + Gbk("dh\">总共有12页</body>"), 12},
    };
    for (const auto& c : cases) {
        const FileListPage read = ReadFileList(c.page);
        EXPECT_EQ(read.pageCount, c.pageCount) << text::ToUtf8Lossy(c.page);
        EXPECT_TRUE(read.files.empty());
    }
}

TEST(FolderPageTest, ReadsFoldersInPageOrder) {
    const std::vector<Entry> folders =
        ReadFolderEntries(Fixture("folder_list.htm"), Field("main", "编辑框1"));
    // An icon before the name leaves the text after it; references are decoded; a link without
    // "&ml=" gives id 0; the block with one blank after "div" is not a folder block.
    const std::vector<Entry> expected = {
        {Gbk("默认文件夹"), 0}, {Gbk("文档&资料"), 15}, {Gbk("照片"), 12}, {Gbk("无编号"), 0}};
    EXPECT_EQ(folders, expected);
    // The folder window holds the same pattern.
    EXPECT_EQ(ReadFolderEntries(Fixture("folder_list.htm"), Field("folder", "编辑框1")), expected);
}

TEST(FolderPageTest, PageWithoutFoldersGivesNoneAndTheDefaultFolderStandsIn) {
    EXPECT_TRUE(ReadFolderEntries("", Field("main", "编辑框1")).empty());
    EXPECT_TRUE(
        ReadFolderEntries(Gbk("<p>错误：文件夹不存在</p>"), Field("main", "编辑框1")).empty());
    EXPECT_EQ(DefaultFolder(), (Entry{Gbk("默认文件夹"), 0}));
}

TEST(FolderDetailsTest, ReadsTheSelectedParent) {
    EXPECT_EQ(ReadDetailsParent(Fixture("folder_details.htm")), "12");
    EXPECT_EQ(ReadDetailsParent(Gbk(R"(<option selected value="">（一级目录）</option>)")), "");
    EXPECT_EQ(ReadDetailsParent(""), "");
}

std::vector<Entry> ReadHits(const std::string& page, const std::string& pattern) {
    return ReadSearchHits(page, pattern, Field("main", "编辑框36"), Field("main", "编辑框37"));
}

TEST(SearchPageTest, ReadsHitsInPageOrderWithBlanksForNbsp) {
    const std::vector<Entry> expected = {
        {Gbk("歌曲 01.mp3"), 8420},
        {"photo 01.jpg", 8406},
        {"A&B 01.txt", 0},  // no id marker: id 0, the hit is listed all the same
    };
    EXPECT_EQ(ReadHits(Fixture("search_results.htm"), Field("main", "编辑框35")), expected);
}

TEST(SearchPageTest, PatternThatDoesNotCompileFindsNothing) {
    EXPECT_TRUE(ReadHits(Fixture("search_results.htm"), "<div style=(").empty());
}

}  // namespace
}  // namespace corvale::files
