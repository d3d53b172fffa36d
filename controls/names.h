#pragma once
// What each window and control means: the one place that gives the windows' and controls' names
// (as the window definitions, the window model and the driver know them) a meaning. Feature code
// and the window definitions both use these constants; a control's raw name appears nowhere
// else. Hidden fields hold the markers and patterns with which pages are read: their texts are
// data of the window definitions, read at each use.

namespace corvale::controls {

// The main window: a tab control of nine pages, hidden fields beside it.
namespace main_window {
inline constexpr char kWindow[] = "main";

inline constexpr char kTabs[] = "选择夹1";
// Pages of kTabs, in the order of their captions.
enum Page : int {
    kUploadPage,
    kManageFilesPage,
    kProfilePage,
    kInvitePage,
    kSecurityPage,
    kWithdrawalPage,
    kSettingsPage,
    kAnnouncementsPage,
    kSearchPage,
};

inline constexpr char kActivityLog[] = "日志编辑框";
inline constexpr char kWatchdogTimer[] = "时钟3";
inline constexpr char kWelcomeLine[] = "标签7";
inline constexpr char kOpenDownloadWindow[] = "按钮16";

// Upload: the queue, the file in flight, the FTP account and the progress.
inline constexpr char kUploadQueue[] = "列表框1";
inline constexpr char kChooseFiles[] = "选择文件";
inline constexpr char kStartUpload[] = "上传按钮";
inline constexpr char kUploadPath[] = "文件路径编辑框";
inline constexpr char kFtpServer[] = "服务器ip编辑框";
inline constexpr char kFtpUser[] = "用户名编辑框";
inline constexpr char kFtpPassword[] = "密码编辑框";
inline constexpr char kUploadProgress[] = "进度条";
inline constexpr char kUploadProgressTimer[] = "上传速度时钟";
inline constexpr char kUploadPageView[] = "超文本浏览框1";
inline constexpr char kUploadFolderLine[] = "标签8";
inline constexpr char kOpenUploadFolderPage[] = "按钮2";

// File management: folder list, file list and its paging.
inline constexpr char kFolderList[] = "列表框2";
inline constexpr char kFolderPattern[] = "编辑框1";
inline constexpr char kOpenFolderWindow[] = "按钮1";
inline constexpr char kFileList[] = "列表框3";
inline constexpr char kFileListAddress[] = "编辑框3";
inline constexpr char kFileListSectionMarker[] = "编辑框38";
inline constexpr char kFileEntryPattern[] = "编辑框5";
inline constexpr char kFileListSection[] = "编辑框39";
inline constexpr char kPageSelector[] = "组合框1";
inline constexpr char kPageCounter[] = "编辑框2";
inline constexpr char kFirstPage[] = "按钮3";
inline constexpr char kPreviousPage[] = "按钮4";
inline constexpr char kNextPage[] = "按钮5";
inline constexpr char kTypedPage[] = "按钮6";

// 个人信息: the profile page and its lines.
inline constexpr char kProfileView[] = "超文本浏览框2";
inline constexpr char kEarningModeLine[] = "标签12";
inline constexpr char kPlanLine[] = "标签13";
inline constexpr char kTotalsLine[] = "标签14";
inline constexpr char kTodayLine[] = "标签15";
inline constexpr char kInvitesLine[] = "标签16";

// 下线推广
inline constexpr char kInviteText[] = "编辑框4";
inline constexpr char kCopyInviteText[] = "按钮17";

// 帐号安全
inline constexpr char kSecurityState[] = "标签21";
inline constexpr char kSecurityQuestion[] = "编辑框6";
inline constexpr char kSecurityAnswer[] = "编辑框7";
inline constexpr char kSetSecurityQuestion[] = "按钮8";
inline constexpr char kSecurityQuestionMarker[] = "编辑框8";
inline constexpr char kNewPassword[] = "编辑框29";
inline constexpr char kNewPasswordAgain[] = "编辑框28";
inline constexpr char kChangePassword[] = "按钮18";

// 佣金提现
inline constexpr char kPayoutAccount[] = "编辑框10";
inline constexpr char kPayoutAccountAgain[] = "编辑框11";
inline constexpr char kPayeeName[] = "编辑框12";
inline constexpr char kPayoutEmail[] = "编辑框13";
inline constexpr char kSetPayoutAccount[] = "按钮9";
inline constexpr char kPaidLine[] = "标签28";
inline constexpr char kOpenWithdrawalRecords[] = "按钮10";
inline constexpr char kPayoutAccountMarker[] = "编辑框14";
inline constexpr char kPayeeNameMarker[] = "编辑框15";
inline constexpr char kPayoutEmailMarker[] = "编辑框16";
inline constexpr char kWithdrawalRecordPattern[] = "编辑框17";

// 网盘设置: the switches with their state lines and markers, the mode, password and notice.
inline constexpr char kEarningModeSwitch[] = "按钮11";
inline constexpr char kEarningModeMarker[] = "编辑框18";
inline constexpr char kAdvertisingSwitch[] = "按钮12";
inline constexpr char kAdvertisingMarker[] = "编辑框19";
inline constexpr char kNameVisibilityLine[] = "标签30";
inline constexpr char kNameVisibilityLineMarker[] = "编辑框20";
inline constexpr char kNameVisibilitySwitch[] = "按钮13";
inline constexpr char kNameVisibilityMarker[] = "编辑框21";
inline constexpr char kCountVisibilityLine[] = "标签31";
inline constexpr char kCountVisibilityLineMarker[] = "编辑框22";
inline constexpr char kCountVisibilitySwitch[] = "按钮14";
inline constexpr char kCountVisibilityMarker[] = "编辑框23";
inline constexpr char kForcedChargeSwitch[] = "按钮19";
inline constexpr char kForcedChargeMarker[] = "编辑框30";
inline constexpr char kDownloadMode[] = "组合框2";
inline constexpr char kApplyDownloadMode[] = "按钮22";
inline constexpr char kAccessPassword[] = "编辑框24";
inline constexpr char kAccessPasswordMarker[] = "编辑框26";
inline constexpr char kNotice[] = "编辑框25";
inline constexpr char kNoticeMarker[] = "编辑框27";
inline constexpr char kSaveAccessPasswordAndNotice[] = "按钮15";

// 网盘公告
inline constexpr char kAnnouncements[] = "编辑框33";
inline constexpr char kAnnouncementsStartMarker[] = "编辑框31";
inline constexpr char kAnnouncementsEndMarker[] = "编辑框32";
inline constexpr char kAnnouncementsToPlainText[] = "按钮20";

// 文件搜索
inline constexpr char kSearchKeyword[] = "编辑框34";
inline constexpr char kSearch[] = "按钮21";
inline constexpr char kSearchResults[] = "列表框4";
inline constexpr char kSearchResultPattern[] = "编辑框35";
inline constexpr char kSearchNameMarker[] = "编辑框36";
inline constexpr char kSearchIdMarker[] = "编辑框37";
}  // namespace main_window

// "请先登录"
namespace login_window {
inline constexpr char kWindow[] = "login";
inline constexpr char kAccount[] = "编辑框1";
inline constexpr char kPassword[] = "编辑框2";
inline constexpr char kRememberLogin[] = "选择框1";
inline constexpr char kSignIn[] = "按钮1";
inline constexpr char kRegister[] = "按钮2";
inline constexpr char kRecoverPassword[] = "按钮3";
inline constexpr char kQqSignIn[] = "按钮4";
}  // namespace login_window

// "帐号注册"
namespace register_window {
inline constexpr char kWindow[] = "register";
inline constexpr char kAccount[] = "编辑框1";
inline constexpr char kPassword[] = "编辑框2";
inline constexpr char kPasswordAgain[] = "编辑框3";
inline constexpr char kRegister[] = "按钮1";
}  // namespace register_window

// "选择与创建目录": chooses the upload folder, creates, changes and deletes folders.
namespace folder_window {
inline constexpr char kWindow[] = "folder";
inline constexpr char kFolderChoice[] = "组合框1";
inline constexpr char kNewFolderName[] = "编辑框2";
inline constexpr char kCreate[] = "按钮1";
inline constexpr char kChosenFolderId[] = "标签2";
inline constexpr char kFolderPattern[] = "编辑框1";
inline constexpr char kConfirm[] = "按钮2";
inline constexpr char kDelete[] = "按钮3";
inline constexpr char kModify[] = "按钮5";
inline constexpr char kChangedName[] = "编辑框3";
inline constexpr char kParentChoice[] = "组合框2";
}  // namespace folder_window

// The QQ sign-in page and its polling timer.
namespace qq_window {
inline constexpr char kWindow[] = "qq";
inline constexpr char kPage[] = "超文本浏览框1";
inline constexpr char kPollTimer[] = "时钟1";
}  // namespace qq_window

// "提现记录"
namespace records_window {
inline constexpr char kWindow[] = "records";
inline constexpr char kRecords[] = "编辑框1";
}  // namespace records_window

// The download window: one address, its progress.
namespace download_window {
inline constexpr char kWindow[] = "download";
inline constexpr char kAddress[] = "编辑框1";
inline constexpr char kStart[] = "按钮1";
inline constexpr char kProgress[] = "进度条";
inline constexpr char kProgressLine[] = "标签";
inline constexpr char kProgressTimer[] = "时钟";
}  // namespace download_window

// The companion downloader's one window.
namespace companion_window {
inline constexpr char kWindow[] = "companion";
inline constexpr char kFileNameLine[] = "标签1";
inline constexpr char kFileSizeLine[] = "标签2";
inline constexpr char kChecksumLine[] = "标签3";
inline constexpr char kProgressLine[] = "标签4";
inline constexpr char kSpeedLine[] = "标签8";
inline constexpr char kProgress[] = "进度条1";
inline constexpr char kSavePath[] = "编辑框1";
inline constexpr char kChooseFolder[] = "按钮2";
inline constexpr char kStart[] = "按钮1";
inline constexpr char kOpenFile[] = "按钮3";
inline constexpr char kOpenFolder[] = "按钮4";
inline constexpr char kCheckTimer[] = "时钟1";
}  // namespace companion_window

}  // namespace corvale::controls
