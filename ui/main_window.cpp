/*
 * Builds the main window as plain data, a gui::WindowDef, and connects no events. The window
 * starts with the controls placed directly on it (WindowControls). After them come the controls of
 * each of the nine tab pages, whose builders return their controls with only their own fields set.
 * AddPage then stamps each of those controls with the tab control and its page before appending
 * it. Controls refer to one another only by name (defaultButton, menu owner), so a renamed control
 * must be renamed at every reference too. Only the configuration's FTP account fields and service
 * base address flow in from outside.
 */
#include "ui/main_window.h"

#include <string>
#include <utility>
#include <vector>

#include "controls/names.h"
#include "shell/invite_text.h"
#include "text/charset.h"
#include "ui/window_texts.h"

// Definitions name only the fields they set and leave the others at their defaults; GCC
// warns about every field a designated initializer leaves out, which here is the intent.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace corvale::ui {
namespace {

namespace main_window = controls::main_window;

using gui::ControlDef;
using enum gui::ControlKind;

// Controls placed directly on the window. Only the tab control lies inside the design area; the
// rest are hidden fields: the activity log, the upload account and progress, and the markers
// with which the tab pages are read.
std::vector<ControlDef> WindowControls(const shell::Config& config) {
    // The window is 667 wide, and the tab control {13, 9, 635, 375} ends at x 648 and y 384.
    // Controls placed at x 1152 and beyond therefore lie outside the visible area, although only
    // kForcedChargeMarker sets visible = false. The nine tab items must stay in the same order as
    // the AddPage calls in MainWindow, because each page constant is paired with the builder whose
    // title matches these items. The watchdog timer's interval of 30000 is in milliseconds if the
    // gui layer reads it so. The upload progress timer starts at interval 0. The account fields
    // start with whatever the configuration holds, possibly empty.
    return {
        {.name = main_window::kTabs,
         .kind = Tab,
         .rect = {13, 9, 635, 375},
         .items = {"上传文件", "管理文件", "个人信息", "下线推广", "帐号安全", "佣金提现",
                   "网盘设置", "网盘公告", "文件搜索"}},
        {.name = main_window::kActivityLog,
         .kind = Edit,
         .rect = {440, 694, 416, 110},
         .multiLine = true,
         .hScroll = true,
         .vScroll = true},
        {.name = "标签5", .kind = Label, .rect = {440, 665, 72, 24}, .text = "软件日志："},
        {.name = main_window::kWatchdogTimer, .kind = Timer, .interval = 30000},
        {.name = main_window::kOpenDownloadWindow,
         .kind = Button,
         .rect = {312, 592, 144, 32},
         .text = "下载列表"},
        // Upload account and progress.
        {.name = main_window::kFtpServer,
         .kind = Edit,
         .rect = {1387, 160, 133, 20},
         .text = config.ftpHost},
        {.name = main_window::kFtpUser,
         .kind = Edit,
         .rect = {1619, 196, 197, 28},
         .text = config.ftpUser},
        {.name = main_window::kFtpPassword,
         .kind = Edit,
         .rect = {1611, 246, 189, 58},
         .text = config.ftpPassword},
        {.name = main_window::kUploadPath, .kind = Edit, .rect = {1360, 328, 328, 32}},
        {.name = main_window::kUploadProgress, .kind = ProgressBar, .rect = {1408, 417, 424, 23}},
        {.name = main_window::kUploadProgressTimer, .kind = Timer, .interval = 0},
        {.name = "标签1", .kind = Label, .rect = {1280, 332, 76, 24}, .text = "选择上传文件"},
        {.name = "标签2", .kind = Label, .rect = {1350, 160, 32, 20}, .text = "IP"},
        {.name = "标签3", .kind = Label, .rect = {1560, 200, 52, 24}, .text = "用户名"},
        {.name = "标签4", .kind = Label, .rect = {1560, 250, 44, 24}, .text = "密码："},
        {.name = "标签6", .kind = Label, .rect = {1336, 417, 68, 24}, .text = "上传进度："},
        // Markers of the account pages.
        {.name = main_window::kSecurityQuestionMarker,
         .kind = Edit,
         .rect = {1432, 328, 80, 20},
         .text = R"(id="dan" value=")"},
        {.name = main_window::kPayoutAccountMarker,
         .kind = Edit,
         .rect = {1528, 392, 80, 20},
         .text = R"(name="dlmm" value=")"},
        {.name = main_window::kPayeeNameMarker,
         .kind = Edit,
         .rect = {1528, 376, 80, 20},
         .text = R"(name="dlzh" value=")"},
        {.name = main_window::kPayoutEmailMarker,
         .kind = Edit,
         .rect = {1552, 344, 80, 20},
         .text = R"(name="lxyx" value=")"},
        {.name = main_window::kNameVisibilityLineMarker,
         .kind = Edit,
         .rect = {1536, 384, 80, 20},
         .text = R"(<p id="xdan4">)"},
        {.name = main_window::kNameVisibilityMarker,
         .kind = Edit,
         .rect = {1528, 400, 80, 20},
         .text = R"(id="xbtn2" style="width:325px;">)"},
        {.name = main_window::kAccessPasswordMarker,
         .kind = Edit,
         .rect = {1440, 384, 80, 20},
         .text = R"(id="fwmm" value=")"},
        {.name = main_window::kNoticeMarker,
         .kind = Edit,
         .rect = {1152, 344, 80, 20},
         .text = R"(id="body" cols="60" rows="10">)"},
    };
}

// "上传文件": the web upload page fills the page; the native upload controls lie outside it.
std::vector<ControlDef> UploadPage() {
    // The HtmlView {8, 32, 619, 327} fills the tab's inside, reaching x 627 and y 359 within the
    // tab's 648 × 384. The folder buttons and lines at x 843 to 1100 lie right of that edge. The
    // queue and the two buttons at y 436 to 547 lie below it. kChooseFiles uses its own name
    // constant as its caption, so changing that constant also changes the visible text. The
    // transparent speed label sits over the web page and sets no text; its text starts empty
    // unless something sets it.
    return {
        {.name = main_window::kUploadPageView, .kind = HtmlView, .rect = {8, 32, 619, 327}},
        // Transparent over the upload page: the page under it takes the mouse.
        {.name = "速度透明标签",
         .kind = Label,
         .rect = {120, 195, 222, 12},
         .mouseTransparent = true},
        {.name = main_window::kOpenFolderWindow,
         .kind = Button,
         .rect = {1100, 37, 122, 24},
         .text = "设置与创建"},
        {.name = main_window::kOpenUploadFolderPage,
         .kind = Button,
         .rect = {918, 28, 77, 26},
         .text = "打开"},
        {.name = main_window::kUploadFolderLine,
         .kind = Label,
         .rect = {1035, 41, 204, 24},
         .text = "选择文件夹：默认文件夹"},
        {.name = main_window::kWelcomeLine,
         .kind = Label,
         .rect = {843, 112, 328, 24},
         .text = "欢迎您回来："},
        {.name = main_window::kUploadQueue, .kind = ListBox, .rect = {12, 547, 401, 100}},
        {.name = main_window::kChooseFiles,
         .kind = Button,
         .rect = {25, 436, 64, 24},
         .text = main_window::kChooseFiles},
        {.name = main_window::kStartUpload,
         .kind = Button,
         .rect = {105, 500, 81, 24},
         .text = "上传"},
    };
}

// "管理文件": folder list, file list and its paging, with the patterns the lists are read with.
std::vector<ControlDef> ManageFilesPage() {
    // Only the two lists, the first-page button and the page selector fall inside the tab; the
    // previous, next and jump buttons lie below or right of it. The counter kPageCounter starts at
    // "0". The address and section edits start empty. The section marker, entry pattern, folder
    // pattern and withdrawal record pattern are kept as edit texts; the three patterns use lazy
    // ".*?" and literal "&nbsp;" runs. The withdrawal record pattern sits on this page, not on the
    // withdrawal page where its records are opened. Editing any of these strings changes what text
    // is matched, with no code change.
    return {
        {.name = "标签9", .kind = Label, .rect = {18, 29, 72, 24}, .text = "我的文件夹："},
        {.name = main_window::kFolderList, .kind = ListBox, .rect = {18, 53, 120, 306}},
        {.name = "标签10", .kind = Label, .rect = {155, 26, 80, 24}, .text = "我的文件："},
        {.name = main_window::kFileList, .kind = ListBox, .rect = {154, 52, 457, 275}},
        {.name = main_window::kFirstPage,
         .kind = Button,
         .rect = {149, 332, 94, 27},
         .text = "首页"},
        {.name = main_window::kPageSelector, .kind = ComboBox, .rect = {251, 335, 66, 20}},
        {.name = main_window::kPreviousPage,
         .kind = Button,
         .rect = {220, 468, 54, 27},
         .text = "上一页"},
        {.name = main_window::kNextPage,
         .kind = Button,
         .rect = {260, 380, 54, 27},
         .text = "下一页"},
        {.name = main_window::kTypedPage,
         .kind = Button,
         .rect = {1137, 356, 54, 27},
         .text = "跳转"},
        {.name = main_window::kPageCounter, .kind = Edit, .rect = {936, 86, 51, 23}, .text = "0"},
        {.name = main_window::kFileListAddress, .kind = Edit, .rect = {1451, 101, 200, 22}},
        {.name = main_window::kFileListSection,
         .kind = Edit,
         .rect = {939, 71, 176, 192},
         .multiLine = true},
        {.name = main_window::kFileListSectionMarker,
         .kind = Edit,
         .rect = {835, 151, 80, 20},
         .text = R"(</script><div style="margin-bottom:3px;  height:30px;" id="c)"},
        {.name = main_window::kFileEntryPattern,
         .kind = Edit,
         .rect = {1371, 111, 240, 136},
         .text = R"(<div style="float:left;">.*?&nbsp;.*?&nbsp.*?&nbsp;下载量：.*?)",
         .multiLine = true},
        {.name = main_window::kFolderPattern,
         .kind = Edit,
         .rect = {1475, 191, 80, 20},
         .text = R"(<div  style="height:35px;">.*?id="x.*?">)"},
        {.name = main_window::kWithdrawalRecordPattern,
         .kind = Edit,
         .rect = {1107, 335, 80, 20},
         .text =
             R"(<div style="margin-top:5px;">.*?&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;.*?&nbsp;.*?</div>)"},
    };
}

// "个人信息": the profile page in the web view; the summary lines lie right of the tab's edge.
std::vector<ControlDef> ProfilePage() {
    // The profile web view {19, 39, 592, 288} ends at x 611, inside the tab. The five summary
    // labels all start at x 660, just past the tab's right edge at 648, and are stacked 30 apart,
    // at y 40, 70, 100, 130 and 160. Each starts with only its heading, such as "网赚模式：", so
    // anything written into them later replaces that heading unless the writer keeps it.
    return {
        {.name = main_window::kProfileView, .kind = HtmlView, .rect = {19, 39, 592, 288}},
        {.name = main_window::kEarningModeLine,
         .kind = Label,
         .rect = {660, 40, 400, 24},
         .text = "网赚模式："},
        {.name = main_window::kPlanLine,
         .kind = Label,
         .rect = {660, 70, 400, 24},
         .text = "分享回报计划："},
        {.name = main_window::kTotalsLine,
         .kind = Label,
         .rect = {660, 100, 400, 24},
         .text = "分享统计："},
        {.name = main_window::kTodayLine,
         .kind = Label,
         .rect = {660, 130, 400, 24},
         .text = "今天的数据："},
        {.name = main_window::kInvitesLine,
         .kind = Label,
         .rect = {660, 160, 400, 24},
         .text = "下线提成数据："},
    };
}

// "下线推广": the member's invite text; the member id is appended once the member is known.
std::vector<ControlDef> ReferralPage(const shell::Config& config) {
    // The invite text is built at window definition time from config.serviceBaseUrl with an empty
    // second argument. It then passes through text::ToUtf8Lossy, so any byte without a UTF-8 form
    // is replaced rather than failing the build of the window. The explanatory label breaks its
    // lines with "\r\n", as the longer texts in window_texts.h do, and its 88-pixel height fits
    // its six lines.
    return {
        {.name = "标签17", .kind = Label, .rect = {19, 32, 128, 24}, .text = "我的专属推广链接："},
        {.name = main_window::kInviteText,
         .kind = Edit,
         .rect = {19, 59, 393, 68},
         .text = text::ToUtf8Lossy(shell::InviteText(config.serviceBaseUrl, "")),
         .multiLine = true},
        {.name = main_window::kCopyInviteText,
         .kind = Button,
         .rect = {323, 135, 80, 32},
         .text = "复制"},
        {.name = "标签18",
         .kind = Label,
         .rect = {22, 185, 384, 88},
         .text = "如果用户浏览了上面链接，3天内访问本站任意页面，只要注册账号都会记录。\r\n"
                 "说明：\r\n"
                 "1，若进行推广，将获得推广总额的6%。\r\n"
                 "2，若注册为VIP，则获得50%的提成！\r\n"
                 "3，不限于上面的推广链接，只要有关于您的Corvale网盘链接，\r\n"
                 "全部都会记录，详情可以自己试试。"},
    };
}

// "帐号安全": security question and password change.
std::vector<ControlDef> SecurityPage() {
    // The two edits of the security question share kSetSecurityQuestion as their default button.
    // The two password edits, which are masked by password = true, share kChangePassword. Both
    // buttons show the same caption "设置", so only their names tell them apart. kSecurityState
    // starts as the bare heading "密保状态：". Every control here lies within the tab, whose content
    // ends near y 297 against the tab's bottom at 384.
    return {
        {.name = "标签19", .kind = Label, .rect = {19, 31, 80, 24}, .text = "关于账号安全："},
        {.name = "标签20",
         .kind = Label,
         .rect = {20, 50, 351, 24},
         .text = "密保设置后无法修改，密码可以通过“找回密码”重置。"},
        {.name = main_window::kSecurityState,
         .kind = Label,
         .rect = {19, 70, 272, 24},
         .text = "密保状态："},
        {.name = "标签22", .kind = Label, .rect = {19, 90, 80, 24}, .text = "密保问题："},
        {.name = main_window::kSecurityQuestion,
         .kind = Edit,
         .rect = {19, 115, 200, 24},
         .defaultButton = main_window::kSetSecurityQuestion},
        {.name = "标签23", .kind = Label, .rect = {19, 144, 80, 15}, .text = "密保答案："},
        {.name = main_window::kSecurityAnswer,
         .kind = Edit,
         .rect = {19, 163, 200, 24},
         .defaultButton = main_window::kSetSecurityQuestion},
        {.name = main_window::kSetSecurityQuestion,
         .kind = Button,
         .rect = {235, 151, 80, 32},
         .text = "设置"},
        {.name = "标签35", .kind = Label, .rect = {16, 200, 80, 24}, .text = "新密码："},
        {.name = main_window::kNewPassword,
         .kind = Edit,
         .rect = {16, 225, 200, 24},
         .password = true,
         .defaultButton = main_window::kChangePassword},
        {.name = "标签34", .kind = Label, .rect = {16, 254, 80, 15}, .text = "再次确认："},
        {.name = main_window::kNewPasswordAgain,
         .kind = Edit,
         .rect = {16, 273, 200, 24},
         .password = true,
         .defaultButton = main_window::kChangePassword},
        {.name = main_window::kChangePassword,
         .kind = Button,
         .rect = {232, 261, 80, 32},
         .text = "设置"},
    };
}

// "佣金提现": payout terms, payout account form and the way to the withdrawal records.
std::vector<ControlDef> WithdrawalPage() {
    // The payout terms come from PayoutTermsText(), a CR LF text, shown in a multi-line edit that
    // scrolls vertically. All four edits of the payout form (account, account again, name, email)
    // name kSetPayoutAccount as their default button. kPaidLine starts at "已提现：0元" until something
    // replaces it. The records button only opens the records; the pattern used to read them sits
    // on the file management page.
    return {
        {.name = "编辑框9",
         .kind = Edit,
         .rect = {19, 31, 608, 136},
         .text = PayoutTermsText(),
         .multiLine = true,
         .vScroll = true},
        {.name = "标签24", .kind = Label, .rect = {19, 177, 48, 24}, .text = "支付宝："},
        {.name = main_window::kPayoutAccount,
         .kind = Edit,
         .rect = {17, 203, 120, 24},
         .defaultButton = main_window::kSetPayoutAccount},
        {.name = "标签25", .kind = Label, .rect = {153, 177, 80, 24}, .text = "重复确认："},
        {.name = main_window::kPayoutAccountAgain,
         .kind = Edit,
         .rect = {151, 203, 127, 24},
         .defaultButton = main_window::kSetPayoutAccount},
        {.name = "标签26", .kind = Label, .rect = {299, 177, 80, 24}, .text = "真实姓名："},
        {.name = main_window::kPayeeName,
         .kind = Edit,
         .rect = {296, 203, 116, 24},
         .defaultButton = main_window::kSetPayoutAccount},
        {.name = "标签27",
         .kind = Label,
         .rect = {19, 239, 264, 24},
         .text = "邮箱：（作为联系方式和接收相关通知，重要！）"},
        {.name = main_window::kPayoutEmail,
         .kind = Edit,
         .rect = {18, 272, 257, 24},
         .defaultButton = main_window::kSetPayoutAccount},
        {.name = main_window::kSetPayoutAccount,
         .kind = Button,
         .rect = {299, 259, 80, 32},
         .text = "设置"},
        {.name = main_window::kPaidLine,
         .kind = Label,
         .rect = {15, 311, 137, 24},
         .text = "已提现：0元"},
        {.name = main_window::kOpenWithdrawalRecords,
         .kind = Button,
         .rect = {195, 305, 80, 32},
         .text = "提现记录"},
    };
}

// "网盘设置": download mode, visibility switches, access password and notice. The earning-mode,
// advertising and forced-charge switches lie right of the tab's edge with their explanations.
std::vector<ControlDef> SettingsPage() {
    // kDownloadMode holds four items and selection = 0 selects the first of them. The apply button
    // and the save button both read "重置", and are told apart only by name. The three switch
    // buttons on the page start as "获取中", while kForcedChargeSwitch starts already reading as
    // enabled. The earning mode, advertising and forced charge switches lie at x 664 and beyond,
    // past the tab's edge at 648, and their explanation labels from window_texts.h lie further
    // right. Of the five marker edits here, only kForcedChargeMarker sets visible = false; the
    // others rely on their position alone.
    return {
        {.name = "标签39", .kind = Label, .rect = {26, 34, 64, 24}, .text = "网盘模式："},
        {.name = main_window::kDownloadMode,
         .kind = ComboBox,
         .rect = {27, 63, 336, 20},
         .items = {"网赚1，高收益，广告多，推广单价1000IP/50~150元。",
                   "网赚2，收益一般，广告少，推广单价1000IP/30元。",
                   "收费模式3，别人下载您的文件必须开通VIP，获得50%提成。",
                   "无广告4，回归天然绿色无污染状态。"},
         .selection = 0},
        {.name = main_window::kApplyDownloadMode,
         .kind = Button,
         .rect = {266, 95, 80, 32},
         .text = "重置"},
        {.name = main_window::kNameVisibilityLine,
         .kind = Label,
         .rect = {426, 40, 107, 24},
         .text = "用户名公开："},
        {.name = main_window::kNameVisibilitySwitch,
         .kind = Button,
         .rect = {424, 71, 139, 32},
         .text = "获取中"},
        {.name = main_window::kCountVisibilityLine,
         .kind = Label,
         .rect = {422, 114, 184, 24},
         .text = "下载量公开："},
        {.name = main_window::kCountVisibilitySwitch,
         .kind = Button,
         .rect = {423, 145, 139, 30},
         .text = "获取中"},
        {.name = "标签32", .kind = Label, .rect = {19, 147, 40, 24}, .text = "密码："},
        {.name = main_window::kAccessPassword,
         .kind = Edit,
         .rect = {19, 176, 216, 29},
         .defaultButton = main_window::kSaveAccessPasswordAndNotice},
        {.name = "标签33", .kind = Label, .rect = {19, 211, 40, 24}, .text = "公告："},
        {.name = main_window::kNotice, .kind = Edit, .rect = {19, 240, 216, 79}, .multiLine = true},
        {.name = main_window::kSaveAccessPasswordAndNotice,
         .kind = Button,
         .rect = {266, 270, 80, 32},
         .text = "重置"},
        {.name = main_window::kEarningModeSwitch,
         .kind = Button,
         .rect = {768, 136, 448, 32},
         .text = "获取中"},
        {.name = main_window::kAdvertisingSwitch,
         .kind = Button,
         .rect = {664, 215, 448, 32},
         .text = "获取中"},
        {.name = main_window::kForcedChargeSwitch,
         .kind = Button,
         .rect = {683, 71, 448, 32},
         .text = "√开启了强制收费模式"},
        {.name = "标签29",
         .kind = Label,
         .rect = {1140, 71, 440, 48},
         .text = ForcedChargeExplanation()},
        {.name = "标签36",
         .kind = Label,
         .rect = {1224, 136, 440, 48},
         .text = EarningModeExplanation()},
        {.name = "标签37",
         .kind = Label,
         .rect = {1120, 215, 440, 64},
         .text = AdvertisingModeExplanation()},
        {.name = main_window::kEarningModeMarker,
         .kind = Edit,
         .rect = {1507, 239, 80, 20},
         .text = R"(id="btn3" style="width:325px;">)"},
        {.name = main_window::kAdvertisingMarker,
         .kind = Edit,
         .rect = {1459, 239, 80, 20},
         .text = R"(id="qxbtn2" style="width:325px;">)"},
        {.name = main_window::kCountVisibilityLineMarker,
         .kind = Edit,
         .rect = {1083, 383, 80, 20},
         .text = R"(<p id="dan4">)"},
        {.name = main_window::kCountVisibilityMarker,
         .kind = Edit,
         .rect = {1459, 263, 80, 20},
         .text = R"(id="btn2" style="width:325px;">)"},
        {.name = main_window::kForcedChargeMarker,
         .kind = Edit,
         .rect = {675, 135, 56, 32},
         .text = R"(id="btn3qzsf" style="width:325px;">)",
         .visible = false},
    };
}

// "网盘公告": the service's announcements, cut from the page between two markers.
std::vector<ControlDef> AnnouncementPage() {
    // The announcements edit {19, 39, 600, 296} fills the page. The plain-text button sets no
    // caption and lies at x 795, outside the tab. The start marker and end marker hold the literal
    // page text on either side of the announcements. The end marker contains quotes and a Chinese
    // title, so it must match the page character for character.
    return {
        {.name = main_window::kAnnouncements,
         .kind = Edit,
         .rect = {19, 39, 600, 296},
         .multiLine = true,
         .vScroll = true},
        {.name = main_window::kAnnouncementsToPlainText,
         .kind = Button,
         .rect = {795, 167, 104, 56}},
        {.name = main_window::kAnnouncementsStartMarker,
         .kind = Edit,
         .rect = {859, 87, 80, 20},
         .text = "公告列表：</div>"},
        {.name = main_window::kAnnouncementsEndMarker,
         .kind = Edit,
         .rect = {971, 135, 80, 20},
         .text =
             R"(<div title="关闭窗口" style="float: left;cursor:pointer" id="hcid1">关闭窗口</div>)"},
    };
}

// "文件搜索": keyword, results and the pattern the result page is read with.
std::vector<ControlDef> SearchPage() {
    // Pressing the default key in the keyword edit goes to kSearch, through defaultButton. The
    // result pattern is a multi-line edit whose lazy pattern spans one result block. The name and
    // id markers are short fragments, "5px;\">" and "display:none;\">". Because they are so short,
    // they can match more than one place in a block.
    return {
        {.name = "标签38", .kind = Label, .rect = {17, 34, 56, 24}, .text = "关键字："},
        {.name = main_window::kSearchKeyword,
         .kind = Edit,
         .rect = {68, 32, 441, 27},
         .defaultButton = main_window::kSearch},
        {.name = main_window::kSearch, .kind = Button, .rect = {527, 30, 80, 29}, .text = "搜索"},
        {.name = main_window::kSearchResults, .kind = ListBox, .rect = {19, 74, 593, 274}},
        {.name = main_window::kSearchResultPattern,
         .kind = Edit,
         .rect = {803, 71, 480, 176},
         .text =
             R"(<div style="margin-bottom:5px;    margin-top: 5px;">.*?&nbsp;.*?&nbsp;.*?</div>)",
         .multiLine = true},
        {.name = main_window::kSearchNameMarker,
         .kind = Edit,
         .rect = {811, 175, 56, 40},
         .text = R"(5px;">)"},
        {.name = main_window::kSearchIdMarker,
         .kind = Edit,
         .rect = {1131, 199, 80, 20},
         .text = R"(display:none;">)"},
    };
}

// There are four pop-up menus, each tied by owner to a list control's name: the file list, the
// upload queue, the folder list and the search results. For the first three, deleteKeyItem repeats
// one of that menu's own items exactly, so renaming an item must change both strings. The search
// menu has one item, no deleteKeyItem, and is the only menu with onRelease = true.
std::vector<gui::MenuDef> PopupMenus() {
    return {
        {.heading = "菜单",
         .owner = main_window::kFileList,
         .onRelease = false,
         .items = {"删除选中文件", "打开选中文件", "下载选中文件", "获取文件分享链接"},
         .deleteKeyItem = "删除选中文件"},
        {.heading = "文件",
         .owner = main_window::kUploadQueue,
         .onRelease = false,
         .items = {"删除"},
         .deleteKeyItem = "删除"},
        {.heading = "目录",
         .owner = main_window::kFolderList,
         .onRelease = false,
         .items = {"刷新文件夹", "打开文件夹", "删除文件夹", "获取文件夹分享链接", "创建文件夹",
                   "上传文件到此处"},
         .deleteKeyItem = "删除文件夹"},
        {.heading = "搜索",
         .owner = main_window::kSearchResults,
         .onRelease = true,
         .items = {"打开指定文件"}},
    };
}

// The controls vector is taken by value and each control is moved out of it into window.controls,
// keeping the builder's order. Any tab or tabPage that a builder had set is overwritten.
void AddPage(gui::WindowDef& window, main_window::Page page, std::vector<ControlDef> controls) {
    for (ControlDef& control : controls) {
        // Only controls passed through here are tied to kTabs. The controls from WindowControls
        // never get a tab, so the tab control itself, the log and the hidden fields stay on the
        // window.
        control.tab = main_window::kTabs;
        control.tabPage = page;
        window.controls.push_back(std::move(control));
    }
}

}  // namespace

// Returns a complete definition on every call, with nothing cached. Two calls build two
// independent copies from the config given.
gui::WindowDef MainWindow(const shell::Config& config) {
    // The window is 667 × 420 and not modal. The controls start as WindowControls(config) and the
    // menus as PopupMenus(), and the page controls are appended after these. So in window.controls
    // the window-level controls always come before any page control.
    gui::WindowDef window{.name = main_window::kWindow,
                          .title = "Corvale网盘客户端v2.3修正版",
                          .width = 667,
                          .height = 420,
                          .modal = false,
                          .controls = WindowControls(config),
                          .menus = PopupMenus()};
    // The nine calls run in the order of the tab items "上传文件" through "文件搜索". Each pairs a page
    // constant with the builder of the same title, and reordering them changes only where each
    // page's controls sit in window.controls.
    AddPage(window, main_window::kUploadPage, UploadPage());
    AddPage(window, main_window::kManageFilesPage, ManageFilesPage());
    AddPage(window, main_window::kProfilePage, ProfilePage());
    // kInvitePage receives ReferralPage, the "下线推广" builder. This is the only page besides the
    // window-level controls that reads config.
    AddPage(window, main_window::kInvitePage, ReferralPage(config));
    AddPage(window, main_window::kSecurityPage, SecurityPage());
    AddPage(window, main_window::kWithdrawalPage, WithdrawalPage());
    AddPage(window, main_window::kSettingsPage, SettingsPage());
    AddPage(window, main_window::kAnnouncementsPage, AnnouncementPage());
    AddPage(window, main_window::kSearchPage, SearchPage());
    // The definition is returned by value. Nothing in it has been created on screen yet.
    return window;
}

}  // namespace corvale::ui
