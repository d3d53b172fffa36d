#include "ui/event_table.h"

#include "account/forms.h"
#include "account/switches.h"
#include "account/tab_pages.h"
#include "files/file_list.h"
#include "files/folder_list.h"
#include "files/operations.h"
#include "files/search.h"
#include "files/start_up.h"
#include "shell/app.h"
#include "shell/registration.h"
#include "shell/sign_in.h"
#include "shell/startup.h"
#include "shell/update_check.h"
#include "shell/watchdog.h"
#include "updown/companion_launch.h"
#include "updown/download_window.h"
#include "updown/upload_flow.h"

namespace corvale::ui {
namespace {

using gui::EventKind;
using shell::App;
using Operation = void (*)(App&);

enum class Runs { WindowThread, Worker };

struct EventRow {
    const char* window;
    const char* control;  // "" for the window itself
    EventKind event;
    Runs runs;
    Operation operation;  // nullptr: the event does nothing
};

struct MenuRow {
    const char* heading;
    const char* item;
    Operation operation;
};

constexpr Runs W = Runs::WindowThread;
constexpr Runs T = Runs::Worker;

// clang-format off
const EventRow kEvents[] = {
    // window        control          event                        runs  operation
    {"main",        "",              EventKind::Created,          W,    [](App& app) {
        if (!shell::StartUp(app)) return;
        files::StartFileManagement(app);
    }},
    {"main",        "",              EventKind::Destroyed,        W,    shell::SendVisitNotice},
    {"main",        "选择夹1",        EventKind::PageChanged,      T,    account::LoadTabPage},
    {"main",        "时钟3",          EventKind::Tick,             T,    shell::SessionWatchdog},
    {"main",        "按钮16",         EventKind::Click,            W,    updown::OpenDownloadWindow},
    {"main",        "上传速度时钟",    EventKind::Tick,             W,    updown::RefreshUploadProgress},
    {"main",        "选择文件",        EventKind::Click,            W,    updown::ChooseUploadFiles},
    {"main",        "上传按钮",        EventKind::Click,            W,    updown::StartNextUpload},
    {"main",        "按钮1",          EventKind::Click,            W,    files::ShowFolderWindow},
    {"main",        "按钮2",          EventKind::Click,            W,    files::OpenUploadFolderPage},
    {"main",        "列表框2",        EventKind::SelectionChanged, T,    files::ShowSelectedFolderFiles},
    {"main",        "按钮3",          EventKind::Click,            W,    files::ShowFirstPage},
    {"main",        "按钮4",          EventKind::Click,            W,    files::ShowPreviousPage},
    {"main",        "按钮5",          EventKind::Click,            W,    files::ShowNextPage},
    {"main",        "按钮6",          EventKind::Click,            W,    files::ShowTypedPage},
    {"main",        "组合框1",        EventKind::SelectionChanged, W,    files::ShowChosenPage},
    {"main",        "按钮17",         EventKind::Click,            W,    files::CopyInviteText},
    {"main",        "按钮8",          EventKind::Click,            W,    account::SetSecurityQuestion},
    {"main",        "按钮18",         EventKind::Click,            W,    account::ChangePassword},
    {"main",        "按钮9",          EventKind::Click,            W,    account::SetPayoutAccount},
    {"main",        "按钮10",         EventKind::Click,            W,    account::OpenWithdrawalRecords},
    {"main",        "按钮22",         EventKind::Click,            W,    account::ApplyDownloadMode},
    {"main",        "按钮13",         EventKind::Click,            W,    account::SwitchNameVisibility},
    {"main",        "按钮14",         EventKind::Click,            W,    account::SwitchCountVisibility},
    {"main",        "按钮15",         EventKind::Click,            W,    account::SetAccessPasswordAndNotice},
    {"main",        "按钮11",         EventKind::Click,            W,    account::SwitchEarningMode},
    {"main",        "按钮12",         EventKind::Click,            W,    account::SwitchAdvertising},
    {"main",        "按钮19",         EventKind::Click,            W,    account::SwitchForcedCharge},
    {"main",        "按钮20",         EventKind::Click,            W,    account::AnnouncementsToPlainText},
    {"main",        "按钮21",         EventKind::Click,            T,    files::SearchFiles},
    {"login",       "",              EventKind::Created,          W,    shell::RestoreSavedLogin},
    {"login",       "",              EventKind::Destroyed,        W,    shell::EndUnlessSignedIn},
    {"login",       "按钮1",          EventKind::Click,            T,    shell::Login},
    {"login",       "按钮2",          EventKind::Click,            W,    shell::ShowRegisterWindow},
    {"login",       "按钮3",          EventKind::Click,            W,    shell::OpenRecoveryPage},
    {"login",       "按钮4",          EventKind::Click,            W,    shell::ShowQqLogin},
    {"register",    "按钮1",          EventKind::Click,            W,    shell::Register},
    {"folder",      "",              EventKind::Created,          W,    files::PrepareFolderWindow},
    {"folder",      "组合框1",        EventKind::SelectionChanged, W,    files::ShowFolderDetails},
    {"folder",      "按钮1",          EventKind::Click,            W,    files::CreateFolder},
    {"folder",      "按钮2",          EventKind::Click,            W,    files::ConfirmFolderChoice},
    {"folder",      "按钮3",          EventKind::Click,            W,    files::DeleteFolderFromWindow},
    {"folder",      "按钮5",          EventKind::Click,            W,    files::ModifyFolder},
    {"qq",          "时钟1",          EventKind::Tick,             W,    shell::PollQqSignIn},
    {"records",     "",              EventKind::Created,          W,    account::ShowWithdrawalRecords},
    {"download",    "按钮1",          EventKind::Click,            W,    updown::StartDownload},
    {"download",    "时钟",           EventKind::Tick,             W,    updown::RefreshDownloadProgress},
    // Events whose handlers do nothing. Also doing nothing, with no event of their own in the
    // window model: the tab control's other event, a double click on 列表框2, a change of the
    // register window's 编辑框2, and the download window's created event.
    {"main",        "列表框1",        EventKind::SelectionChanged, W,    nullptr},
    {"main",        "列表框3",        EventKind::SelectionChanged, W,    nullptr},
    {"main",        "列表框4",        EventKind::SelectionChanged, W,    nullptr},
    {"login",       "选择框1",        EventKind::Click,            W,    nullptr},
};

const MenuRow kMenus[] = {
    // heading  item                  operation
    {"菜单",     "删除选中文件",         files::DeleteSelectedFile},
    {"菜单",     "打开选中文件",         files::OpenFilePage},
    {"菜单",     "下载选中文件",         updown::LaunchCompanionDownloader},
    {"菜单",     "获取文件分享链接",      files::CopyFileLink},
    {"文件",     "删除",                files::RemoveFromUploadQueue},
    {"目录",     "刷新文件夹",           files::LoadFolderList},
    {"目录",     "打开文件夹",           files::OpenFolderPage},
    {"目录",     "删除文件夹",           files::DeleteFolderFromList},
    {"目录",     "获取文件夹分享链接",     files::CopyFolderLink},
    {"目录",     "创建文件夹",           files::ShowFolderWindow},
    {"目录",     "上传文件到此处",        files::ShowUploadPageOfSelectedFolder},
    {"搜索",     "打开指定文件",         files::OpenSearchHit},
};

// clang-format on

gui::Handler MakeHandler(App& app, Runs runs, Operation operation) {
    if (runs == Runs::Worker) {
        return [&app, operation] { app.ui.startWorker([&app, operation] { operation(app); }); };
    }
    return [&app, operation] { operation(app); };
}

}  // namespace

void BindClientEvents(App& app) {
    for (const EventRow& row : kEvents) {
        if (row.operation == nullptr) continue;
        app.ui.on(row.window, row.control, row.event, MakeHandler(app, row.runs, row.operation));
    }
    for (const MenuRow& row : kMenus) {
        if (row.operation == nullptr) continue;
        app.ui.onMenu(row.heading, row.item, MakeHandler(app, Runs::WindowThread, row.operation));
    }
    // The download window only hides when closed, so its timer and download live on.
    app.ui.onMayClose("download", [&app] { return updown::DownloadWindowMayClose(app); });
    // The pop-up menus open by themselves on the right button of the list their definition
    // names; the login window always allows closing (no query bound).
}

}  // namespace corvale::ui
