/*
 * Fills the member's folder lists from the service and keeps CurrentFolderId, the upload folder
 * line and the upload page view in step with the chosen folder. LoadFolderList feeds the main
 * window's folder list and, when it is the newest load, starts the first file-list load on a
 * worker. FillFolderWindow and FillParentChoices fill the folder window's two choosers from one
 * page. TakeChosenFolder copies the first chooser's selection into the chosen-id box,
 * CurrentFolderId and the upload line. ShowFolderDetails relies on this order: it reads the
 * selection, refills the parents, then drops the folder itself and marks its current parent.
 */
#include "files/folder_list.h"

#include <mutex>
#include <string>
#include <vector>

#include "controls/names.h"
#include "files/file_list.h"
#include "files/list_items.h"
#include "files/page_readers.h"
#include "shell/app.h"
#include "shell/invite_text.h"
#include "text/charset.h"
#include "text/text.h"

namespace corvale::files {

namespace folder_window = controls::folder_window;
namespace main_window = controls::main_window;
namespace {

using shell::App;

// The upload page is on folderBaseUrl, while the folder window's page is read from serviceBaseUrl.
// Folder 5 gives folderBaseUrl + "sc/index2.php?zh=" + key + "&ml=5".
std::string UploadPageAddress(const App& app, int folderId) {
    return app.config.folderBaseUrl + "sc/index2.php?zh=" + app.session.accountKey() +
           "&ml=" + text::NumberText(folderId);
}

// The folders of the folder window's page (service host), read with the window's own pattern.
std::vector<Entry> ReadFolderWindowPage(App& app) {
    const std::string page = app.fetchPageText(app.config.serviceBaseUrl +
                                               "sc/index.php?zh=" + app.session.accountKey());
    return ReadFolderEntries(page,
                             app.ui.text(folder_window::kWindow, folder_window::kFolderPattern));
}

// The folder chosen in the folder window's 组合框1 becomes the upload folder.
void TakeChosenFolder(App& app) {
    // Reads 组合框1 of the folder window, so it needs that window to exist; ConfirmFolderChoice calls
    // it before destroying the window.
    const int folderId = app.ui.selectedData(folder_window::kWindow, folder_window::kFolderChoice);
    app.ui.setText(folder_window::kWindow, folder_window::kChosenFolderId,
                   text::NumberText(folderId));
    app.lists.currentFolderId = folderId;
    app.ui.setText(main_window::kWindow, main_window::kUploadFolderLine,
                   text::Gbk("上传文件夹：") +
                       app.ui.selectedText(folder_window::kWindow, folder_window::kFolderChoice));
}

}  // namespace

void LoadFolderList(App& app) {
    gui::Ui& ui = app.ui;
    // The upload queue is emptied along with the folder list when the ticket is taken, so each
    // reload of the folders also drops queued uploads.
    const shell::LatestLoadWins::Ticket ticket = app.lists.folderList.begin([&] {
        ui.clearItems(main_window::kWindow, main_window::kUploadQueue);
        ui.clearItems(main_window::kWindow, main_window::kFolderList);
    });
    const std::string page = app.fetchPageText(
        app.config.folderBaseUrl + "sc/index.php?zh=" + app.session.accountKey() + "&ml=0");
    const std::vector<Entry> folders =
        ReadFolderEntries(page, ui.text(main_window::kWindow, main_window::kFolderPattern));
    bool listed = false;
    // With no folders, the default folder is listed with selection -1. The steps below need both
    // that this load is the newest and that it listed real folders.
    const bool newest = app.lists.folderList.finish(ticket, [&] {
        listed = !folders.empty();
        ui.setItems(main_window::kWindow, main_window::kFolderList,
                    ToItems(listed ? folders : std::vector<Entry>{DefaultFolder()}),
                    listed ? 0 : -1);
    });
    // A newer load shows the list; a page without folders lists the default folder alone.
    if (!newest || !listed) return;
    // The selection here is entry 0, set just above, so the upload view and the worker's file-list
    // load both follow the first folder.
    ui.setUrl(
        main_window::kWindow, main_window::kUploadPageView,
        UploadPageAddress(app, ui.selectedData(main_window::kWindow, main_window::kFolderList)));
    app.log(text::Gbk("获取文件夹完毕。\r\n"));
    // The worker holds app by reference, so app must outlive it. ShowSelectedFolderFiles reads the
    // same selection and sets rebuildPageSelector.
    ui.startWorker([&app] { ShowSelectedFolderFiles(app); });
    ui.setText(main_window::kWindow, main_window::kInviteText,
               shell::InviteText(app.config.serviceBaseUrl, app.session.memberId()));
}

void ShowFolderWindow(App& app) { app.ui.showModal(folder_window::kWindow); }

void PrepareFolderWindow(App& app) {
    FillFolderWindow(app);
    // FillFolderWindow has just filled the parent chooser; clearing it again means a fresh window
    // offers parents only after a folder is chosen.
    app.ui.clearItems(folder_window::kWindow, folder_window::kParentChoice);
}

void FillFolderWindow(App& app) {
    app.ui.clearItems(folder_window::kWindow, folder_window::kFolderChoice);
    app.ui.clearItems(folder_window::kWindow, folder_window::kParentChoice);
    const std::vector<Entry> folders = ReadFolderWindowPage(app);
    // With no folders, only 组合框1 gets the default folder. The parent chooser stays empty, and
    // CurrentFolderId is untouched because TakeChosenFolder is skipped.
    if (folders.empty()) {
        app.ui.setItems(folder_window::kWindow, folder_window::kFolderChoice,
                        ToItems({DefaultFolder()}));
        return;
    }
    const std::vector<gui::Item> items = ToItems(folders);
    // Selects the last folder (index 2 of three), which TakeChosenFolder then makes
    // CurrentFolderId; the parent chooser starts on index 0.
    app.ui.setItems(folder_window::kWindow, folder_window::kFolderChoice, items,
                    static_cast<int>(items.size()) - 1);
    app.ui.setItems(folder_window::kWindow, folder_window::kParentChoice, items, 0);
    TakeChosenFolder(app);
}

void FillParentChoices(App& app) {
    app.ui.clearItems(folder_window::kWindow, folder_window::kParentChoice);
    const std::vector<Entry> folders = ReadFolderWindowPage(app);
    if (folders.empty()) {
        app.ui.setItems(folder_window::kWindow, folder_window::kParentChoice,
                        ToItems({DefaultFolder()}));
        return;
    }
    app.ui.setItems(folder_window::kWindow, folder_window::kParentChoice, ToItems(folders), 0);
    TakeChosenFolder(app);
}

void ShowFolderDetails(App& app) {
    gui::Ui& ui = app.ui;
    // Position, id and name are read before FillParentChoices refetches the page; position is used
    // afterwards to find the same folder among the parents.
    const int position = ui.selection(folder_window::kWindow, folder_window::kFolderChoice);
    const int folderId = ui.selectedData(folder_window::kWindow, folder_window::kFolderChoice);
    const std::string name = ui.selectedText(folder_window::kWindow, folder_window::kFolderChoice);
    ui.setText(folder_window::kWindow, folder_window::kChosenFolderId, text::NumberText(folderId));
    // The rename box starts with the current name, so ModifyFolder sends it unchanged unless it is
    // edited.
    ui.setText(folder_window::kWindow, folder_window::kChangedName, name);
    app.lists.currentFolderId = folderId;

    const std::string details =
        app.fetchPageText(app.config.serviceBaseUrl + "mlsx.php?pid=" + text::NumberText(folderId) +
                          "&zh=" + app.session.accountKey());
    // The parent id stays as text and is compared below with each item's id turned into text: a
    // parent of "7" selects the item whose data is 7.
    const std::string parent = ReadDetailsParent(details);
    ui.setText(main_window::kWindow, main_window::kUploadFolderLine,
               text::Gbk("上传文件夹：") + name);

    FillParentChoices(app);
    // Both choosers come from the same page in the same order, so the chosen folder sits at the
    // same position among the parents: a folder cannot be its own parent.
    ui.removeItem(folder_window::kWindow, folder_window::kParentChoice, position);
    const std::vector<gui::Item> parents =
        ui.items(folder_window::kWindow, folder_window::kParentChoice);
    // Every match sets the selection, so the last equal item wins. When none matches, the
    // selection stays as setItems and removeItem left it.
    for (int i = 0; i < static_cast<int>(parents.size()); ++i) {
        if (text::NumberText(parents[i].data) == parent)
            ui.setSelection(folder_window::kWindow, folder_window::kParentChoice, i);
    }
}

void ConfirmFolderChoice(App& app) {
    TakeChosenFolder(app);
    app.ui.destroy(folder_window::kWindow);
}

void ShowUploadPageOfSelectedFolder(App& app) {
    app.ui.setCurrentPage(main_window::kWindow, main_window::kTabs, main_window::kUploadPage);
    app.ui.setUrl(main_window::kWindow, main_window::kUploadPageView,
                  UploadPageAddress(
                      app, app.ui.selectedData(main_window::kWindow, main_window::kFolderList)));
}

}  // namespace corvale::files
