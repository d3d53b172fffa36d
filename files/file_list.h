#pragma once
// The file list of the tab page "管理文件": one folder and one server page at a time in the main
// window's 列表框3 (entry text = display name, item data = file id), the page selector 组合框1
// and the navigations that decide which page the next load fetches.
//
// The file-list address (main 编辑框3) names the page LoadFileList fetches. Other operations
// that reload the list set it first, e.g.
//     app.ui.setText(main_window::kWindow, main_window::kFileListAddress,
//     files::FolderFilesAddress(app, app.lists.currentFolderId)); files::LoadFileList(app);

#include <string>

namespace corvale::shell {
class App;
}

namespace corvale::files {

// ServiceBaseUrl + "wdwj.php?pid=" + memberId: the first page of the default folder.
std::string FileListAddress(const shell::App& app);
// FileListAddress + "&ml=" + folderId: the first page of that folder.
std::string FolderFilesAddress(const shell::App& app, int folderId);

// Loads the page named by the file-list address into 列表框3, refills the page selector when
// RebuildPageSelector is set, puts the page's list section into 编辑框39, and appends
// "获取指定目录文件完毕。\r\n" to the activity log (also when the fetch failed).
// Blocking; any thread (on the window thread the request pumps window events meanwhile).
// Loads may overlap: the lists always end up holding the page of the load that began last; an
// older load that ends after it leaves the lists alone and only appends its log line.
void LoadFileList(shell::App& app);

// --- Navigations, bound to the controls of "管理文件" ---

// 列表框2 selection changed (and the end of each folder-list load): the first page of the
// selected folder, with the selector rebuilt; CurrentFolderId unchanged. Runs on a worker.
void ShowSelectedFolderFiles(shell::App& app);
// 按钮3 "首页": CurrentFolderId := selected folder; its page 0. Window thread.
void ShowFirstPage(shell::App& app);
// 按钮4 "上一页": counter 编辑框2 minus one, when above 0; otherwise nothing. Window thread.
void ShowPreviousPage(shell::App& app);
// 按钮5 "下一页": counter 编辑框2 plus one. Window thread.
void ShowNextPage(shell::App& app);
// 按钮6 "跳转": the page typed into 编辑框2, taken as typed. Window thread.
void ShowTypedPage(shell::App& app);
// 组合框1 selection changed: the chosen page of the selected folder, which becomes
// CurrentFolderId; the selector is no longer rebuilt. Window thread.
void ShowChosenPage(shell::App& app);

}  // namespace corvale::files
