/*
 * Connects the client's windows to their operations through two static tables. An event row names
 * a window, a control (empty for the window itself), an event kind, where the operation runs and a
 * plain function taking the App. A menu row names a pop-up heading and item. BindClientEvents
 * walks both tables once, skips rows without an operation, and registers with app.ui a handler
 * built by MakeHandler. Every handler keeps a reference to the App, so the App must outlive the
 * bindings.
 */
#include "ui/event_table.h"

#include "account/forms.h"
#include "account/switches.h"
#include "account/tab_pages.h"
#include "controls/names.h"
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
#include "updown/upload_queue.h"

namespace corvale::ui {
namespace {

namespace download_window = controls::download_window;
namespace folder_window = controls::folder_window;
namespace login_window = controls::login_window;
namespace main_window = controls::main_window;
namespace qq_window = controls::qq_window;
namespace records_window = controls::records_window;
namespace register_window = controls::register_window;

using gui::EventKind;
using shell::App;
using Operation = void (*)(App&);

// W rows call the operation inside the event handler itself. T rows only start it through
// app.ui.startWorker. Five rows use T: the tab page load, the watchdog tick, showing a selected
// folder's files, search and sign-in.
enum class Runs { WindowThread, Worker };

// Operation is a plain function pointer, so a row can hold a named function or a capture-free
// lambda, like the main window's created row. Such a lambda reaches the App only through its
// parameter.
struct EventRow {
    const char* window;
    const char* control;  // "" for the window itself
    EventKind event;
    Runs runs;
    Operation operation;  // nullptr: the event does nothing
};

// Menu rows have no Runs field, because BindClientEvents builds every menu handler for the window
// thread.
struct MenuRow {
    const char* heading;
    const char* item;
    Operation operation;
};

// Single-letter aliases that keep each table row on one line.
constexpr Runs W = Runs::WindowThread;
constexpr Runs T = Runs::Worker;

// clang-format off
const EventRow kEvents[] = {
    // window, control ("" for the window itself), event, where it runs, operation
    {main_window::kWindow, "", EventKind::Created, W, [](App& app) {
        // When StartUp reports failure, nothing else in this handler runs, so file management and
        // the restored queue are never started. The callback below captures app by reference, so
        // the App must still exist whenever that callback runs.
        if (!shell::StartUp(app)) return;
        // The folder list's first load empties the upload queue: the queue kept from the last
        // run comes back after it.
        files::StartFileManagement(app, [&app] { updown::RestoreUploadQueue(app); });
    }},
    {main_window::kWindow, "", EventKind::Destroyed, W, shell::EndProgram},
    {main_window::kWindow, main_window::kTabs, EventKind::PageChanged, T, account::LoadTabPage},
    {main_window::kWindow, main_window::kWatchdogTimer, EventKind::Tick, T, shell::SessionWatchdog},
    {main_window::kWindow, main_window::kOpenDownloadWindow, EventKind::Click, W, updown::OpenDownloadWindow},
    {main_window::kWindow, main_window::kUploadProgressTimer, EventKind::Tick, W, updown::RefreshUploadProgress},
    {main_window::kWindow, main_window::kChooseFiles, EventKind::Click, W, updown::ChooseUploadFiles},
    {main_window::kWindow, main_window::kStartUpload, EventKind::Click, W, updown::StartNextUpload},
    {main_window::kWindow, main_window::kOpenFolderWindow, EventKind::Click, W, files::ShowFolderWindow},
    {main_window::kWindow, main_window::kOpenUploadFolderPage, EventKind::Click, W, files::OpenUploadFolderPage},
    {main_window::kWindow, main_window::kFolderList, EventKind::SelectionChanged, T, files::ShowSelectedFolderFiles},
    {main_window::kWindow, main_window::kFirstPage, EventKind::Click, W, files::ShowFirstPage},
    {main_window::kWindow, main_window::kPreviousPage, EventKind::Click, W, files::ShowPreviousPage},
    {main_window::kWindow, main_window::kNextPage, EventKind::Click, W, files::ShowNextPage},
    {main_window::kWindow, main_window::kTypedPage, EventKind::Click, W, files::ShowTypedPage},
    {main_window::kWindow, main_window::kPageSelector, EventKind::SelectionChanged, W, files::ShowChosenPage},
    {main_window::kWindow, main_window::kCopyInviteText, EventKind::Click, W, files::CopyInviteText},
    {main_window::kWindow, main_window::kSetSecurityQuestion, EventKind::Click, W, account::SetSecurityQuestion},
    {main_window::kWindow, main_window::kChangePassword, EventKind::Click, W, account::ChangePassword},
    {main_window::kWindow, main_window::kSetPayoutAccount, EventKind::Click, W, account::SetPayoutAccount},
    {main_window::kWindow, main_window::kOpenWithdrawalRecords, EventKind::Click, W, account::OpenWithdrawalRecords},
    {main_window::kWindow, main_window::kApplyDownloadMode, EventKind::Click, W, account::ApplyDownloadMode},
    {main_window::kWindow, main_window::kNameVisibilitySwitch, EventKind::Click, W, account::SwitchNameVisibility},
    {main_window::kWindow, main_window::kCountVisibilitySwitch, EventKind::Click, W, account::SwitchCountVisibility},
    {main_window::kWindow, main_window::kSaveAccessPasswordAndNotice, EventKind::Click, W, account::SetAccessPasswordAndNotice},
    {main_window::kWindow, main_window::kEarningModeSwitch, EventKind::Click, W, account::SwitchEarningMode},
    {main_window::kWindow, main_window::kAdvertisingSwitch, EventKind::Click, W, account::SwitchAdvertising},
    {main_window::kWindow, main_window::kForcedChargeSwitch, EventKind::Click, W, account::SwitchForcedCharge},
    {main_window::kWindow, main_window::kAnnouncementsToPlainText, EventKind::Click, W, account::AnnouncementsToPlainText},
    {main_window::kWindow, main_window::kSearch, EventKind::Click, T, files::SearchFiles},
    {login_window::kWindow, "", EventKind::Created, W, shell::RestoreSavedLogin},
    {login_window::kWindow, "", EventKind::Destroyed, W, shell::EndUnlessSignedIn},
    {login_window::kWindow, login_window::kSignIn, EventKind::Click, T, shell::Login},
    {login_window::kWindow, login_window::kRegister, EventKind::Click, W, shell::ShowRegisterWindow},
    {login_window::kWindow, login_window::kRecoverPassword, EventKind::Click, W, shell::OpenRecoveryPage},
    {login_window::kWindow, login_window::kQqSignIn, EventKind::Click, W, shell::ShowQqLogin},
    {register_window::kWindow, register_window::kRegister, EventKind::Click, W, shell::Register},
    {folder_window::kWindow, "", EventKind::Created, W, files::PrepareFolderWindow},
    {folder_window::kWindow, folder_window::kFolderChoice, EventKind::SelectionChanged, W, files::ShowFolderDetails},
    {folder_window::kWindow, folder_window::kCreate, EventKind::Click, W, files::CreateFolder},
    {folder_window::kWindow, folder_window::kConfirm, EventKind::Click, W, files::ConfirmFolderChoice},
    {folder_window::kWindow, folder_window::kDelete, EventKind::Click, W, files::DeleteFolderFromWindow},
    {folder_window::kWindow, folder_window::kModify, EventKind::Click, W, files::ModifyFolder},
    {qq_window::kWindow, qq_window::kPollTimer, EventKind::Tick, W, shell::PollQqSignIn},
    {records_window::kWindow, "", EventKind::Created, W, account::ShowWithdrawalRecords},
    {download_window::kWindow, download_window::kStart, EventKind::Click, W, updown::StartDownload},
    {download_window::kWindow, download_window::kProgressTimer, EventKind::Tick, W, updown::RefreshDownloadProgress},
    // Events whose handlers do nothing. Also doing nothing, with no event of their own in the
    // window model: the tab control's other event, a double click on 列表框2, a change of the
    // register window's 编辑框2, and the download window's created event.
    {main_window::kWindow, main_window::kUploadQueue, EventKind::SelectionChanged, W, nullptr},
    {main_window::kWindow, main_window::kFileList, EventKind::SelectionChanged, W, nullptr},
    {main_window::kWindow, main_window::kSearchResults, EventKind::SelectionChanged, W, nullptr},
    {login_window::kWindow, login_window::kRememberLogin, EventKind::Click, W, nullptr},
};

// The same operation may be reached in more than one way. For example, files::ShowFolderWindow is
// bound both to the main window's kOpenFolderWindow click and to the folder-creation item under
// 目录. Heading and item texts go to app.ui.onMenu as they stand.
const MenuRow kMenus[] = {
    // heading  item                  operation
    {"菜单",     "删除选中文件",         files::DeleteSelectedFile},
    {"菜单",     "打开选中文件",         files::OpenFilePage},
    {"菜单",     "下载选中文件",         updown::LaunchCompanionDownloader},
    {"菜单",     "获取文件分享链接",      files::CopyFileLink},
    {"文件",     "删除",                updown::RemoveSelectedFromUploadQueue},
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
    // A worker handler has two layers. The outer lambda is what the gui calls on the event, and it
    // passes an inner lambda to startWorker, which calls the operation. Both capture the function
    // pointer by value, so neither depends on the table row after binding.
    if (runs == Runs::Worker) {
        return [&app, operation] { app.ui.startWorker([&app, operation] { operation(app); }); };
    }
    // On the window thread the operation runs directly in the handler, so a long operation here
    // holds up the window until it returns.
    return [&app, operation] { operation(app); };
}

}  // namespace

// Registers the handlers with app.ui. Each handler keeps a reference to app, and a worker started
// through it uses that same reference.
void BindClientEvents(App& app) {
    for (const EventRow& row : kEvents) {
        // This skips the nullptr rows at the end of kEvents, so those selection and click events
        // get no handler from this table.
        if (row.operation == nullptr) continue;
        app.ui.on(row.window, row.control, row.event, MakeHandler(app, row.runs, row.operation));
    }
    for (const MenuRow& row : kMenus) {
        if (row.operation == nullptr) continue;
        // Menu handlers are always built for the window thread, so a menu operation that needs a
        // worker has to start one itself.
        app.ui.onMenu(row.heading, row.item, MakeHandler(app, Runs::WindowThread, row.operation));
    }
    // The download window only hides when closed, so its timer and download live on.
    app.ui.onMayClose(download_window::kWindow, [&app] { return updown::DownloadWindowMayClose(app); });
    // The pop-up menus open by themselves on the right button of the list their definition
    // names; the login window always allows closing (no query bound).
}

}  // namespace corvale::ui
