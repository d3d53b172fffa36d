// The account page readers on pages shaped like the service's, with the markers and the record
// pattern taken from the main window's own hidden fields.

#include "account/tab_page_readers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "text/charset.h"
#include "ui/client_windows.h"

namespace corvale::account {
namespace {

using text::Gbk;

// A fixture page as the loader sees it: UTF-8 from the service, converted to GBK.
std::string Page(const std::string& name) {
    std::ifstream in(std::string(CORVALE_SOURCE_DIR) + "/tests/assets/account/" + name,
                     std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + name);
    std::string utf8{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return text::ConvertCharset(utf8, "UTF-8", "GBK");
}

// The GBK text of a hidden field of the main window, as the loader reads it.
std::string Field(const std::string& name) {
    for (const gui::WindowDef& window : ui::ClientWindows(shell::Config{})) {
        if (window.name != "main") continue;
        for (const gui::ControlDef& control : window.controls) {
            if (control.name == name) return Gbk(control.text);
        }
    }
    throw std::runtime_error("no field " + name);
}

TEST(ProfilePage, EarningModeLinesForEachState) {
    struct Case {
        const char* page;
        const char* mode;
        const char* plan;
    } cases[] = {
        {"<p>当前开启了网赚模式（加强版）。<a>网赚模式→切换到一般</a></p>",
         "网赚模式：已开启网赚模式，当前为加强版模式，收入较高，设置合理！",
         "分享回报计划：1000IP=100元（移动端30元），下线提成95%+推广总额6%。"},
        {"<p>当前开启了网赚模式（一般）。<a>网赚模式→切换到加强</a></p>",
         "网赚模式：已开启网赚模式，当前为一般网赚模式，广告一般，收入低！",
         "分享回报计划：1000IP=30元，下线提成95%+推广总额6%。"},
        // The switch link alone does not count: the mode must be reported as on.
        {"<p>当前关闭了网赚模式。<a>网赚模式→切换到一般</a></p>",
         "网赚模式：关闭一切网赚，文件下载纯净无广告！",
         "分享回报计划：1000IP=0元，下线提成95%+推广总额6%。"},
    };
    for (const Case& c : cases) {
        const ProfileLines lines = ReadProfilePage(Gbk(c.page));
        EXPECT_EQ(lines.earningMode, Gbk(c.mode)) << c.page;
        EXPECT_EQ(lines.plan, Gbk(c.plan)) << c.page;
    }
}

TEST(ProfilePage, StatisticsLines) {
    const ProfileLines lines = ReadProfilePage(Page("profile.html"));
    EXPECT_EQ(lines.totals, Gbk("总IP数量：18234。总下载量：25107。可提现收入：364.80元。"));
    EXPECT_EQ(lines.today, Gbk("今天的数据：517。下载量：698次。"));
    // The invited members' IP count loses the line breaks inside it.
    EXPECT_EQ(lines.invites, Gbk("下线提成数据：7。，总IP数量：2941"));
}

TEST(SecurityPage, SetNotSetAndFailedFetch) {
    const std::string marker = Field("编辑框8");

    const auto set = ReadSecurityPage(Page("security_set.html"), marker);
    ASSERT_TRUE(set.has_value());
    EXPECT_TRUE(set->questionSet);
    EXPECT_EQ(set->question, Gbk("我的小学叫什么名字？"));

    const auto notSet = ReadSecurityPage(Page("security_not_set.html"), marker);
    ASSERT_TRUE(notSet.has_value());
    EXPECT_FALSE(notSet->questionSet);
    EXPECT_EQ(notSet->question, "");

    // Nothing read: nothing is known, rather than "set" with an empty question.
    EXPECT_FALSE(ReadSecurityPage("", marker).has_value());
}

WithdrawalMarkers PageMarkers() {
    return {Field("编辑框14"), Field("编辑框15"), Field("编辑框16"), Field("编辑框17")};
}

TEST(WithdrawalPage, LockedAccountWithRecords) {
    const WithdrawalPage read = ReadWithdrawalPage(Page("withdrawal_locked.html"), PageMarkers());
    EXPECT_EQ(read.paidLine, Gbk("已提现佣金：1250.00元。"));
    EXPECT_TRUE(read.locked);
    EXPECT_EQ(read.account, "lin.xiaoman@example.com");
    EXPECT_EQ(read.holder, Gbk("林小满"));
    EXPECT_EQ(read.email, "xm@example.org");
    // Five no-break spaces become five spaces; a record may span a line break.
    const std::vector<std::string> expected{
        Gbk("2024-01-05     500.00元 已支付"),
        Gbk("2024-02-05     \n700.00元 已支付"),
        Gbk("2024-03-05     50.00元 处理中"),
    };
    EXPECT_EQ(read.records, expected);
}

TEST(WithdrawalPage, OpenAccountListsNoRecords) {
    const WithdrawalPage read = ReadWithdrawalPage(Page("withdrawal_open.html"), PageMarkers());
    EXPECT_EQ(read.paidLine, Gbk("已提现佣金：80.00元。"));
    EXPECT_FALSE(read.locked);
    EXPECT_EQ(read.account, "");
    EXPECT_TRUE(read.records.empty());
}

TEST(WithdrawalPage, PatternThatDoesNotCompileYieldsNoRecords) {
    WithdrawalMarkers markers = PageMarkers();
    markers.recordPattern = "<div style=\"margin-top:5px;\">(.*?";
    const WithdrawalPage read = ReadWithdrawalPage(Page("withdrawal_locked.html"), markers);
    EXPECT_TRUE(read.locked);
    EXPECT_TRUE(read.records.empty());
}

SettingsMarkers SettingsFields() {
    return {Field("编辑框30"), Field("编辑框18"), Field("编辑框19"),
            Field("编辑框20"), Field("编辑框21"), Field("编辑框22"),
            Field("编辑框23"), Field("编辑框26"), Field("编辑框27")};
}

TEST(SettingsPage, CaptionsLinesAndBoxes) {
    const SettingsPage read = ReadSettingsPage(Page("settings.html"), SettingsFields());
    EXPECT_EQ(read.modeSelection, 2);
    EXPECT_EQ(read.forcedChargeCaption, Gbk("×关闭了强制收费模式"));
    EXPECT_EQ(read.earningCaption, Gbk("√开启了网赚模式"));
    EXPECT_EQ(read.advertisingCaption, Gbk("切换到加强"));
    EXPECT_EQ(read.nameLine, Gbk("用户名公开：×"));
    EXPECT_EQ(read.nameCaption, Gbk("开启"));
    EXPECT_EQ(read.countLine, Gbk("下载量公开：√"));
    EXPECT_EQ(read.countCaption, Gbk("关闭"));
    EXPECT_EQ(read.accessPassword, "k8s&q");  // as the page means it
    EXPECT_EQ(read.notice, Gbk("本周五晚维护，\n下载暂停两小时。"));
}

TEST(SettingsPage, DownloadModeSelection) {
    struct Case {
        const char* page;
        int selection;
    } cases[] = {
        {"title=\"selected [1]\"", 0},   {"title=\"selected [4]\"", 3},
        {"title=\"selected [3x]\"", 2},  // leading digits
        {"title=\"selected []\"", -1},   {"title=\"selected [0]\"", -1},
        {"title=\"selected [-7]\"", -1}, {"<p>no mode here</p>", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadSettingsPage(c.page, SettingsFields()).modeSelection, c.selection) << c.page;
    }
}

}  // namespace
}  // namespace corvale::account
