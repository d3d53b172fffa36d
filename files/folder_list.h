#pragma once
// The member's folders in two places: the folder list 列表框2 of the tab page "管理文件"
// (selecting one lists its files) and the modal folder window "选择与创建目录", whose 组合框1
// chooses CurrentFolderId (upload target and parent of new folders) and whose 组合框2 offers the
// parents for a change of folder. Both are filled from the service's folder pages with the
// folder pattern of their window's hidden 编辑框1; a page that lists no folder gives the single
// entry "默认文件夹" (id 0).

namespace corvale::shell {
class App;
}

namespace corvale::files {

// Fills 列表框2 from the folder list page and, when the page lists folders, selects the first,
// points the upload view 超文本浏览框1 at its upload page, logs "获取文件夹完毕。\r\n", starts
// ShowSelectedFolderFiles on a worker and writes the invite text 编辑框4. Empties the upload
// queue 列表框1 first. Any thread (a worker at start-up, the window thread otherwise).
// Overlapping loads: the one begun last fills the list and does the rest; an older one that
// ends later does nothing more.
void LoadFolderList(shell::App& app);

// --- The folder window (window thread) ---

// Main 按钮1 "设置与创建" and the folder menu's "创建文件夹": shows the folder window modally.
void ShowFolderWindow(shell::App& app);
// Folder window created: FillFolderWindow, then an empty parent chooser 组合框2.
void PrepareFolderWindow(shell::App& app);
// Fills both choosers; 组合框1 ends on its last folder, which becomes CurrentFolderId.
void FillFolderWindow(shell::App& app);
// Refills the parent chooser 组合框2 only, then takes the folder chosen in 组合框1.
void FillParentChoices(shell::App& app);
// 组合框1 selection changed: takes the chosen folder, and offers the other folders as its
// parent with the current parent (from the folder details page) selected.
void ShowFolderDetails(shell::App& app);
// 按钮2 "确定": takes the chosen folder as the upload folder and closes the window.
void ConfirmFolderChoice(shell::App& app);

// Folder menu "上传文件到此处": shows the tab page "上传文件" with the upload page of the
// folder selected in 列表框2. CurrentFolderId is not changed. Window thread.
void ShowUploadPageOfSelectedFolder(shell::App& app);

}  // namespace corvale::files
