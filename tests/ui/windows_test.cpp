// The window definitions checked against the layout they must reproduce: titles, sizes, menus,
// and the controls whose texts the operations read as data (patterns, markers, presets), read
// back through the window model as the GBK bytes the program works with.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/definition.h"
#include "platform/gui/ui.h"
#include "platform/gui/window_model.h"
#include "text/charset.h"
#include "companion/companion_windows.h"
#include "ui/client_windows.h"
#include "ui/window_texts.h"

namespace corvale::ui {
namespace {

using text::Gbk;

// The tests compare the main window's preset texts byte for byte with these values: the server,
// user and password boxes and the invite link prefix.
shell::Config TestConfig() {
    shell::Config config;
    config.serviceBaseUrl = "http://pan.test:18080/";
    config.folderBaseUrl = "http://folders.test:18081/";
    config.downloadBaseUrl = "http://dl.test:18082/";
    config.ftpHost = "ftp.test:18021";
    config.ftpUser = "uplink";
    config.ftpPassword = "Tq6jCgYb5OhEq3Pm";
    config.version = "55";
    return config;
}

// Turns pairs of hex digits into raw bytes, so a table row can give exact GBK bytes. For example,
// "a1cc" gives 0xA1 0xCC. A trailing odd digit is ignored because the loop needs i + 1 < size, and
// a non-hex pair makes stoi throw.
std::string Hex(std::string_view digits) {
    std::string bytes;
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(
            static_cast<char>(std::stoi(std::string(digits.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// Client windows come first, then the companion's. The total must equal the eight rows of the
// titles table.
std::vector<gui::WindowDef> AllWindows() {
    std::vector<gui::WindowDef> windows = ClientWindows(TestConfig());
    for (gui::WindowDef& window : companion::CompanionWindows()) windows.push_back(std::move(window));
    return windows;
}

// Throwing turns a missing window into a test failure instead of an access through a bad
// reference.
const gui::WindowDef& FindWindow(const std::vector<gui::WindowDef>& windows,
                                 const std::string& name) {
    for (const gui::WindowDef& window : windows) {
        if (window.name == name) return window;
    }
    throw std::runtime_error("no window " + name);
}

// The exception message names the window as well, so a failure shows where the lookup ran.
const gui::ControlDef& FindControl(const gui::WindowDef& window, const std::string& name) {
    for (const gui::ControlDef& control : window.controls) {
        if (control.name == name) return control;
    }
    throw std::runtime_error("no control " + name + " in " + window.name);
}

// Every client window and the companion's window, created in one model.
class WindowsTest : public ::testing::Test {
protected:
    // The model only holds state for created windows, so every test that reads state through
    // client or companion relies on these calls.
    void SetUp() override {
        for (const char* win :
             {"main", "login", "register", "folder", "qq", "records", "download"}) {
            client.create(win);
        }
        companion.create("companion");
    }

    // Client and companion windows live in two separate Ui objects, each built from its own
    // definitions.
    gui::Ui client{ClientWindows(TestConfig())};
    gui::Ui companion{companion::CompanionWindows()};

    // Only the name "companion" goes to the companion's Ui, and every other name goes to the
    // client's.
    gui::Ui& UiOf(const std::string& win) { return win == "companion" ? companion : client; }
};

TEST_F(WindowsTest, TitlesSizesAndModality) {
    struct Expected {
        const char* name;
        std::string title;
        int width, height;
        bool modal;
    };
    const Expected table[] = {
        {"main", Gbk("Corvale网盘客户端v2.3修正版"), 667, 420, false},
        {"login", Gbk("请先登录"), 302, 315, true},
        {"register", Gbk("帐号注册"), 279, 392, true},
        {"folder", Gbk("选择与创建目录"), 285, 228, true},
        {"qq", "", 521, 456, true},
        {"records", Gbk("提现记录"), 271, 228, true},
        {"download", "", 380, 250, false},
        {"companion", Gbk("Corvale网盘文件专用下载器V2.0"), 416, 265, false},
    };
    // Checking the count first makes a window without a row here fail, not just a row without a
    // window.
    ASSERT_EQ(AllWindows().size(), std::size(table));
    for (const Expected& expected : table) {
        SCOPED_TRACE(expected.name);
        // Title, size and modality are read back from the model after create, not from the
        // definitions.
        const std::optional<gui::WindowState> window =
            UiOf(expected.name).model().window(expected.name);
        ASSERT_TRUE(window.has_value());
        EXPECT_EQ(window->title, expected.title);
        EXPECT_EQ(window->width, expected.width);
        EXPECT_EQ(window->height, expected.height);
        EXPECT_EQ(window->modal, expected.modal);
    }
}

// Menus are compared by index, so the main window must define them in this order. Only the search
// menu opens on release.
TEST(WindowDefinitions, PopupMenusOfTheMainWindow) {
    struct Expected {
        const char* heading;
        const char* owner;
        bool onRelease;
        std::vector<std::string> items;
    };
    const std::vector<Expected> table = {
        {"菜单",
         "列表框3",
         false,
         {"删除选中文件", "打开选中文件", "下载选中文件", "获取文件分享链接"}},
        {"文件", "列表框1", false, {"删除"}},
        {"目录",
         "列表框2",
         false,
         {"刷新文件夹", "打开文件夹", "删除文件夹", "获取文件夹分享链接", "创建文件夹",
          "上传文件到此处"}},
        {"搜索", "列表框4", true, {"打开指定文件"}},
    };
    const std::vector<gui::WindowDef> windows = AllWindows();
    const std::vector<gui::MenuDef>& menus = FindWindow(windows, "main").menus;
    ASSERT_EQ(menus.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].heading);
        EXPECT_EQ(menus[i].heading, table[i].heading);
        EXPECT_EQ(menus[i].owner, table[i].owner);
        EXPECT_EQ(menus[i].onRelease, table[i].onRelease);
        EXPECT_EQ(menus[i].items, table[i].items);
    }
    // Every window except "main" must define no menus.
    for (const gui::WindowDef& window : windows) {
        if (window.name != "main") {
            EXPECT_TRUE(window.menus.empty()) << window.name;
        }
    }
}

// Names must be unique per window (the model and the driver find controls by name), controls on
// a page must name an existing page of an existing tab control, and menus must hang on lists.
TEST(WindowDefinitions, ReferencesBetweenControlsHold) {
    for (const gui::WindowDef& window : AllWindows()) {
        SCOPED_TRACE(window.name);
        std::set<std::string> names;
        for (const gui::ControlDef& control : window.controls) {
            // set::insert reports false in .second when the name is already present.
            EXPECT_TRUE(names.insert(control.name).second) << "duplicate " << control.name;
        }
        for (const gui::ControlDef& control : window.controls) {
            // A control outside any tab must keep page -1.
            if (control.tab.empty()) {
                EXPECT_EQ(control.tabPage, -1) << control.name;
                continue;
            }
            // FindControl throws when the named tab control does not exist, which fails the test.
            const gui::ControlDef& tab = FindControl(window, control.tab);
            EXPECT_EQ(tab.kind, gui::ControlKind::Tab) << control.name;
            EXPECT_GE(control.tabPage, 0) << control.name;
            // The page index must fall within the tab control's page list.
            EXPECT_LT(control.tabPage, static_cast<int>(tab.items.size())) << control.name;
        }
        // Each menu's owner must exist and be a list box.
        for (const gui::MenuDef& menu : window.menus) {
            EXPECT_EQ(FindControl(window, menu.owner).kind, gui::ControlKind::ListBox)
                << menu.heading;
        }
    }
}

TEST(WindowDefinitions, ControlsSitOnTheirTabPages) {
    struct Expected {
        const char* control;
        int page;
    };
    // Pairs each main-window control with its expected page of 选择夹1. The pages run from 0 to 8.
    const Expected table[] = {
        {"超文本浏览框1", 0}, {"列表框1", 0},  {"标签7", 0},         {"列表框2", 1},
        {"编辑框5", 1},       {"编辑框17", 1}, {"超文本浏览框2", 2}, {"标签16", 2},
        {"编辑框4", 3},       {"标签18", 3},   {"编辑框6", 4},       {"编辑框28", 4},
        {"编辑框9", 5},       {"按钮10", 5},   {"组合框2", 6},       {"编辑框30", 6},
        {"标签37", 6},        {"编辑框33", 7}, {"编辑框32", 7},      {"列表框4", 8},
        {"编辑框35", 8},
    };
    const std::vector<gui::WindowDef> windows = AllWindows();
    const gui::WindowDef& main = FindWindow(windows, "main");
    for (const Expected& expected : table) {
        const gui::ControlDef& control = FindControl(main, expected.control);
        EXPECT_EQ(control.tab, "选择夹1") << expected.control;
        EXPECT_EQ(control.tabPage, expected.page) << expected.control;
    }
    // These controls must sit directly on the window, with no tab.
    for (const char* onWindow : {"选择夹1", "日志编辑框", "按钮16", "编辑框8", "密码编辑框"}) {
        EXPECT_TRUE(FindControl(main, onWindow).tab.empty()) << onWindow;
    }
}

// Every text must survive the conversion to GBK, and line breaks are CR LF throughout.
TEST(WindowDefinitions, EveryTextHasAGbkFormWithCrLfLines) {
    // FromUtf8 reports through ok whether every character converted. The loop then requires each
    // LF to follow a CR and each CR to precede an LF: "a\nb" fails as a bare LF, and "a\r\nb"
    // passes.
    auto check = [](const std::string& where, const std::string& utf8) {
        bool ok = false;
        text::FromUtf8(utf8, &ok);
        EXPECT_TRUE(ok) << where << " has a character without a GBK form";
        for (size_t i = 0; i < utf8.size(); ++i) {
            if (utf8[i] == '\n') {
                EXPECT_TRUE(i > 0 && utf8[i - 1] == '\r') << where << " bare LF";
            } else if (utf8[i] == '\r') {
                EXPECT_TRUE(i + 1 < utf8.size() && utf8[i + 1] == '\n') << where << " bare CR";
            }
        }
    };
    // Titles, control texts and items, and menu headings and items are all checked.
    for (const gui::WindowDef& window : AllWindows()) {
        check(window.name + " title", window.title);
        for (const gui::ControlDef& control : window.controls) {
            const std::string where = window.name + "/" + control.name;
            check(where, control.text);
            for (const std::string& item : control.items) check(where + " item", item);
        }
        for (const gui::MenuDef& menu : window.menus) {
            // The heading serves as its own location label in failure messages.
            check(menu.heading, menu.heading);
            for (const std::string& item : menu.items) check(menu.heading + " item", item);
        }
    }
}

TEST(WindowTexts, TermsOfUseHaveTheirSectionsInOrder) {
    const std::string terms = TermsOfUseText();
    // rfind with position 0 returning 0 means the text starts with this greeting.
    EXPECT_EQ(terms.rfind("欢迎使用Corvale网盘", 0), 0u);
    const std::string ending = "\r\n请不要打破以上条款，感谢您。";
    // The size check keeps the substr start from wrapping below zero on a short text.
    ASSERT_GE(terms.size(), ending.size());
    EXPECT_EQ(terms.substr(terms.size() - ending.size()), ending);

    // The numbered sections and the fair-use items start lines, in order.
    size_t position = 0;
    for (const char* start : {"1、", "2、", "a）", "b）", "c）", "d）", "e）", "f）", "g）", "3、",
                              "4、", "5、", "6、"}) {
        // Each marker must begin a line, so it is searched with a leading CRLF. position moves one
        // past the match, so the next marker must come later.
        const size_t found = terms.find(std::string("\r\n") + start, position);
        ASSERT_NE(found, std::string::npos) << start;
        position = found + 1;
    }

    bool ok = false;
    const std::string gbk = text::FromUtf8(terms, &ok);
    ASSERT_TRUE(ok);
    // The step is taken from the lead byte: below 0x80 one byte, otherwise two. One ASCII letter
    // plus one two-byte character counts as 2 characters from 3 bytes.
    size_t characters = 0;  // a GBK character is one byte (ASCII) or two
    for (size_t i = 0; i < gbk.size(); i += static_cast<unsigned char>(gbk[i]) < 0x80 ? 1 : 2) {
        ++characters;
    }
    // The bounds keep the terms text to roughly its expected length without fixing it exactly.
    EXPECT_GT(characters, 1700u);
    EXPECT_LT(characters, 2100u);
}

TEST_F(WindowsTest, TextsAreTheExactGbkBytes) {
    struct Expected {
        const char* win;
        const char* ctl;
        std::string gbk;
    };
    // ASCII entries are compared as written because GBK keeps ASCII bytes unchanged. Hex entries
    // give the bytes directly, and Gbk entries convert from UTF-8.
    const std::vector<Expected> table = {
        // Markers and patterns: blanks, quotes and "&nbsp" exactly as the pages carry them.
        {"main", "编辑框8", R"(id="dan" value=")"},
        {"main", "编辑框14", R"(name="dlmm" value=")"},
        {"main", "编辑框21", R"(id="xbtn2" style="width:325px;">)"},
        {"main", "编辑框27", R"(id="body" cols="60" rows="10">)"},
        {"main", "编辑框38", R"(</script><div style="margin-bottom:3px;  height:30px;" id="c)"},
        {"main", "编辑框5",
         R"(<div style="float:left;">.*?&nbsp;.*?&nbsp.*?&nbsp;)" + Hex("cfc2d4d8c1bfa3ba") +
             ".*?"},
        {"main", "编辑框1", R"(<div  style="height:35px;">.*?id="x.*?">)"},
        {"folder", "编辑框1", R"(<div  style="height:35px;">.*?id="x.*?">)"},
        {"main", "编辑框17",
         R"(<div style="margin-top:5px;">.*?&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;.*?&nbsp;.*?</div>)"},
        {"main", "编辑框35",
         R"(<div style="margin-bottom:5px;    margin-top: 5px;">.*?&nbsp;.*?&nbsp;.*?</div>)"},
        {"main", "编辑框36", R"(5px;">)"},
        {"main", "编辑框30", R"(id="btn3qzsf" style="width:325px;">)"},
        {"main", "编辑框31", Gbk("公告列表：</div>")},
        {"main", "编辑框32",
         Gbk(R"(<div title="关闭窗口" style="float: left;cursor:pointer" id="hcid1">关闭窗口</div>)")},
        // Presets from the configuration.
        {"main", "编辑框4",
         Gbk("哥们儿，快加入Corvale网盘联盟跟我一起赚外快吧，安全放心！到这里注册：") +
             "http://pan.test:18080/zhuce.php?yq="},
        {"main", "服务器ip编辑框", "ftp.test:18021"},
        {"main", "用户名编辑框", "uplink"},
        {"main", "密码编辑框", "Tq6jCgYb5OhEq3Pm"},
        // Captions and working fields the operations read back.
        {"main", "编辑框2", "0"},
        {"main", "按钮19", Hex("a1ccbfaac6f4c1cbc7bfd6c6cad5b7d1c4a3cabd")},  // √开启了强制收费模式
        {"main", "按钮11", Gbk("获取中")},
        {"main", "标签8", Gbk("选择文件夹：默认文件夹")},
        {"main", "标签28", Gbk("已提现：0元")},
        {"main", "标签20",  // 密保设置后无法修改，密码可以通过“找回密码”重置。
         Hex("c3dcb1a3c9e8d6c3baf3cedeb7a8d0deb8c4a3acc3dcc2ebbfc9d2d4cda8b9fda1b0d5d2bbd8c3dcc2eb"
             "a1b1d6d8d6c3a1a3")},
        {"main", "标签18",
         Gbk("如果用户浏览了上面链接，3天内访问本站任意页面，只要注册账号都会记录。\r\n说明：\r\n"
             "1，若进行推广，将获得推广总额的6%。\r\n2，若注册为VIP，则获得50%的提成！\r\n"
             "3，不限于上面的推广链接，只要有关于您的Corvale网盘链接，\r\n"
             "全部都会记录，详情可以自己试试。")},
        {"main", "按钮20", ""},
        {"register", "标签4",  // 点击“注册”，即表示您同意下面 使用条款。
         Hex("b5e3bbf7a1b0d7a2b2e1a1b1a3acbcb4b1edcabec4facdacd2e2cfc2c3e620cab9d3c3ccf5bfeea1a3")},
        {"register", "编辑框4", Gbk(TermsOfUseText())},
        {"login", "选择框1", Gbk("记住帐号密码（公共场所慎选）")},
        {"download", "标签", Hex("b5c8baf2d6b8c1eea1ada1ad")},  // 等候指令……
        {"companion", "标签3", Gbk("文件MD5：加载中……")},
        {"companion", "标签4", Gbk("下载进度(1%)")},
        {"companion", "按钮2", "..."},
    };
    // Texts are read back through the Ui, so this checks the stored GBK form, not the definition.
    for (const Expected& expected : table) {
        EXPECT_EQ(UiOf(expected.win).text(expected.win, expected.ctl), expected.gbk)
            << expected.win << "/" << expected.ctl;
    }
}

TEST_F(WindowsTest, ChoicesOfTheComboAndTheTab) {
    // The combo box items are read back with their texts and data values.
    const std::vector<gui::Item> modes = client.items("main", "组合框2");
    const std::vector<std::string> expected = {
        Gbk("网赚1，高收益，广告多，推广单价1000IP/50~150元。"),
        Gbk("网赚2，收益一般，广告少，推广单价1000IP/30元。"),
        Gbk("收费模式3，别人下载您的文件必须开通VIP，获得50%提成。"),
        Gbk("无广告4，回归天然绿色无污染状态。"),
    };
    ASSERT_EQ(modes.size(), expected.size());
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(modes[i].text, expected[i]) << i;
        // Each item carries a data value of 0.
        EXPECT_EQ(modes[i].data, 0) << i;
    }
    // The first mode starts selected. The empty 组合框1 reports -1 for no selection.
    EXPECT_EQ(client.selection("main", "组合框2"), 0);
    EXPECT_EQ(client.itemCount("main", "组合框1"), 0);
    EXPECT_EQ(client.selection("main", "组合框1"), -1);

    // The page captions come from the model's control state and are compared after conversion to
    // GBK.
    const std::vector<std::string> pages = client.model().control("main", "选择夹1")->pages;
    const char* captions[] = {"上传文件", "管理文件", "个人信息", "下线推广", "帐号安全",
                              "佣金提现", "网盘设置", "网盘公告", "文件搜索"};
    ASSERT_EQ(pages.size(), std::size(captions));
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i], Gbk(captions[i])) << i;
    // Page 0 is current when the window opens.
    EXPECT_EQ(client.currentPage("main", "选择夹1"), 0);
}

// Only the controls meant to be seen are visible; every other one (hidden fields, timers) lies
// outside its window or tab page, or is marked invisible.
TEST_F(WindowsTest, OnlyTheIntendedControlsAreVisible) {
    // Lists the names each window must show. Any control of the window that is not listed must
    // report invisible.
    const std::map<std::string, std::set<std::string>> visibleControls = {
        {"main",
         {"选择夹1",
          // 上传文件
          "超文本浏览框1", "速度透明标签",
          // 管理文件
          "标签9", "列表框2", "标签10", "列表框3", "按钮3", "组合框1",
          // 个人信息
          "超文本浏览框2",
          // 下线推广
          "标签17", "编辑框4", "按钮17", "标签18",
          // 帐号安全
          "标签19", "标签20", "标签21", "标签22", "编辑框6", "标签23", "编辑框7", "按钮8", "标签35",
          "编辑框29", "标签34", "编辑框28", "按钮18",
          // 佣金提现
          "编辑框9", "标签24", "编辑框10", "标签25", "编辑框11", "标签26", "编辑框12", "标签27",
          "编辑框13", "按钮9", "标签28", "按钮10",
          // 网盘设置
          "标签39", "组合框2", "按钮22", "标签30", "按钮13", "标签31", "按钮14", "标签32",
          "编辑框24", "标签33", "编辑框25", "按钮15",
          // 网盘公告
          "编辑框33",
          // 文件搜索
          "标签38", "编辑框34", "按钮21", "列表框4"}},
        {"login",
         {"标签1", "编辑框1", "标签2", "编辑框2", "按钮1", "按钮2", "按钮3", "按钮4", "选择框1"}},
        {"register",
         {"标签1", "编辑框1", "标签2", "编辑框2", "标签3", "编辑框3", "标签4", "编辑框4", "按钮1"}},
        {"folder", {"标签1", "组合框1", "标签3", "编辑框2", "按钮1"}},
        {"qq", {"超文本浏览框1"}},
        {"records", {"编辑框1"}},
        {"download", {"编辑框1", "按钮1", "进度条", "标签"}},
        {"companion",
         {"标签1", "标签2", "标签3", "标签4", "标签8", "进度条1", "标签5", "编辑框1", "按钮2",
          "按钮1", "按钮3", "按钮4"}},
    };
    for (const gui::WindowDef& window : AllWindows()) {
        // at() throws for a window missing from the map, which fails the test.
        const std::set<std::string>& visible = visibleControls.at(window.name);
        for (const gui::ControlDef& control : window.controls) {
            // Comparing with the set checks both ways: listed controls must be visible and
            // unlisted ones hidden.
            EXPECT_EQ(UiOf(window.name).visible(window.name, control.name),
                      visible.count(control.name) == 1)
                << window.name << "/" << control.name;
        }
        // This catches names in the map that match no control, which the first loop never visits.
        for (const std::string& name : visible) {
            EXPECT_NO_THROW(FindControl(window, name)) << window.name << "/" << name;
        }
    }
}

TEST_F(WindowsTest, TimersInputModesAndDisabledButtons) {
    struct Timer {
        const char* win;
        const char* ctl;
        int interval;
    };
    // Each timer must report the interval given in its row. Two of them are expected to report 0.
    for (const Timer& timer : {Timer{"main", "时钟3", 30000}, Timer{"main", "上传速度时钟", 0},
                               Timer{"qq", "时钟1", 3000}, Timer{"download", "时钟", 1000},
                               Timer{"companion", "时钟1", 0}}) {
        EXPECT_EQ(UiOf(timer.win).interval(timer.win, timer.ctl), timer.interval)
            << timer.win << "/" << timer.ctl;
    }

    // The register window's terms box is read-only, while the main window's 编辑框6 accepts input.
    EXPECT_TRUE(client.readOnly("register", "编辑框4"));
    EXPECT_FALSE(client.readOnly("main", "编辑框6"));
    // The remember box starts unchecked.
    EXPECT_FALSE(client.checked("login", "选择框1"));

    // In the companion window, 按钮1, 按钮3 and 按钮4 start disabled, 按钮2 starts enabled, and the
    // progress bar starts at 0.
    EXPECT_FALSE(companion.enabled("companion", "按钮1"));
    EXPECT_FALSE(companion.enabled("companion", "按钮3"));
    EXPECT_FALSE(companion.enabled("companion", "按钮4"));
    EXPECT_TRUE(companion.enabled("companion", "按钮2"));
    EXPECT_EQ(companion.progress("companion", "进度条1"), 0);
}

// The password box of the login window is masked; the register window shows both in clear.
TEST(WindowDefinitions, PasswordAndMultiLineBoxes) {
    const std::vector<gui::WindowDef> windows = AllWindows();
    // The password flag is checked on the definitions, not through a created window.
    EXPECT_TRUE(FindControl(FindWindow(windows, "login"), "编辑框2").password);
    EXPECT_TRUE(FindControl(FindWindow(windows, "register"), "编辑框2").password);
    EXPECT_TRUE(FindControl(FindWindow(windows, "register"), "编辑框3").password);

    const gui::ControlDef& log = FindControl(FindWindow(windows, "main"), "日志编辑框");
    // The log box is multi-line with both scroll bars.
    EXPECT_TRUE(log.multiLine && log.hScroll && log.vScroll);
    // These two boxes scroll vertically only.
    for (const char* box : {"编辑框9", "编辑框33"}) {
        const gui::ControlDef& control = FindControl(FindWindow(windows, "main"), box);
        EXPECT_TRUE(control.multiLine && control.vScroll && !control.hScroll) << box;
    }
    const gui::ControlDef& records = FindControl(FindWindow(windows, "records"), "编辑框1");
    // The records box is only checked for multi-line and vertical scrolling. Horizontal scrolling
    // is left unchecked.
    EXPECT_TRUE(records.multiLine && records.vScroll);
}

}  // namespace
}  // namespace corvale::ui
