/*
 * Builds the file-list addresses, loads one page of a folder's files into the main window, and
 * turns each page navigation into a new address. Every navigation writes its address into the
 * file-list address box and then calls LoadFileList, which reads that box back. The box is the
 * only channel between the two. The shared state is app.lists: currentFolderId picks the folder
 * for the counter-based navigations, and rebuildPageSelector decides whether a load refills the
 * page selector.
 */
#include "files/file_list.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "controls/names.h"
#include "files/list_items.h"
#include "files/page_readers.h"
#include "shell/app.h"
#include "text/charset.h"
#include "text/text.h"

namespace corvale::files {

namespace main_window = controls::main_window;
namespace {

using shell::App;
using shell::LatestLoadWins;

// A page count beyond this is not a real folder's: the selector lists no more entries than
// this, so a broken page cannot make it grow without bound.
constexpr int kMaxSelectorEntries = 10000;

// One selector entry per page, with texts "0" up to pageCount-1 and item data 0. A count of 3
// gives "0", "1", "2", and a count of zero or less gives no entries.
std::vector<gui::Item> PageChoices(int pageCount) {
    std::vector<gui::Item> items;
    for (int page = 0; page < std::min(pageCount, kMaxSelectorEntries); ++page) {
        items.push_back({text::NumberText(page), 0});
    }
    return items;
}

int SelectedFolderId(App& app) {
    return app.ui.selectedData(main_window::kWindow, main_window::kFolderList);
}

// The page text goes in unchanged, so whatever the counter box or selector holds is sent: folder
// 12 and "3" give FolderFilesAddress(app, 12) + "&yms=3".
std::string PageAddress(const App& app, int folderId, const std::string& page) {
    return FolderFilesAddress(app, folderId) + "&yms=" + page;
}

void Load(App& app, std::string address) {
    app.ui.setText(main_window::kWindow, main_window::kFileListAddress, std::move(address));
    LoadFileList(app);
}

}  // namespace

std::string FileListAddress(const App& app) {
    return app.config.serviceBaseUrl + "wdwj.php?pid=" + app.session.memberId();
}

std::string FolderFilesAddress(const App& app, int folderId) {
    return FileListAddress(app) + "&ml=" + text::NumberText(folderId);
}

void LoadFileList(App& app) {
    gui::Ui& ui = app.ui;
    std::string address;
    // The address is read inside begin, together with the clearing, so this ticket is paired with
    // the address the box held at that moment. A later Load that rewrites the box starts a newer
    // load with its own ticket.
    const LatestLoadWins::Ticket ticket = app.lists.fileList.begin([&] {
        ui.clearItems(main_window::kWindow, main_window::kFileList);
        address = ui.text(main_window::kWindow, main_window::kFileListAddress);
    });
    const std::string page = app.fetchPageText(address);
    const FileListPage read =
        ReadFileListPage(page, ui.text(main_window::kWindow, main_window::kFileListSectionMarker),
                         ui.text(main_window::kWindow, main_window::kFileEntryPattern));
    app.lists.fileList.finish(ticket, [&] {
        ui.setText(main_window::kWindow, main_window::kFileListSection, read.section);
        // ShowChosenPage clears this flag, so choosing a page keeps the selector's entries.
        // ShowSelectedFolderFiles sets it again for a new folder, and the other navigations leave
        // it as it is.
        if (app.lists.rebuildPageSelector) {
            ui.setItems(main_window::kWindow, main_window::kPageSelector,
                        PageChoices(read.pageCount), 0);
        }
        ui.setItems(main_window::kWindow, main_window::kFileList, ToItems(read.files));
    });
    app.log(text::Gbk("获取指定目录文件完毕。\r\n"));
}

void ShowSelectedFolderFiles(App& app) {
    app.lists.rebuildPageSelector = true;
    Load(app, FolderFilesAddress(app, SelectedFolderId(app)));
}

void ShowFirstPage(App& app) {
    const int folderId = SelectedFolderId(app);
    app.lists.currentFolderId = folderId;
    Load(app, PageAddress(app, folderId, "0"));
    // The selector is put back on page 0 after the load, because with rebuildPageSelector cleared
    // the load leaves the selector's earlier choice in place.
    app.ui.setSelection(main_window::kWindow, main_window::kPageSelector, 0);
}

void ShowPreviousPage(App& app) {
    const int counter = text::ToInt(app.ui.text(main_window::kWindow, main_window::kPageCounter));
    // ToInt gives 0 for text without leading digits, so an empty or non-numeric counter also stops
    // here. A counter of "3" loads page 2.
    if (counter <= 0) return;
    app.ui.setText(main_window::kWindow, main_window::kPageCounter, text::NumberText(counter - 1));
    Load(app, PageAddress(app, app.lists.currentFolderId,
                          app.ui.text(main_window::kWindow, main_window::kPageCounter)));
}

void ShowNextPage(App& app) {
    // There is no upper bound: the counter is raised even past the last page the selector lists,
    // and a non-numeric counter is read as 0.
    const int counter = text::ToInt(app.ui.text(main_window::kWindow, main_window::kPageCounter));
    app.ui.setText(main_window::kWindow, main_window::kPageCounter,
                   text::NumberText(static_cast<double>(counter) + 1));
    Load(app, PageAddress(app, app.lists.currentFolderId,
                          app.ui.text(main_window::kWindow, main_window::kPageCounter)));
}

void ShowTypedPage(App& app) {
    Load(app, PageAddress(app, app.lists.currentFolderId,
                          app.ui.text(main_window::kWindow, main_window::kPageCounter)));
}

void ShowChosenPage(App& app) {
    app.lists.rebuildPageSelector = false;
    const int folderId = SelectedFolderId(app);
    app.lists.currentFolderId = folderId;
    Load(app, PageAddress(app, folderId,
                          app.ui.selectedText(main_window::kWindow, main_window::kPageSelector)));
}

}  // namespace corvale::files
