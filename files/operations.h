#pragma once
// Changes to folders and files on the service, share links, and the small list chores of the
// main window. Every operation runs on the window thread; its request pumps window events, and
// it returns when the request has ended and its outcome is shown ("信息：" boxes).
//
// An id comes from the selected entry of its list (-1 when nothing is selected). Modify and the
// folder deletes set CurrentFolderId to the folder they act on before any check and leave it so.

namespace corvale::shell {
class App;
}

namespace corvale::files {

// Folder window 按钮1 "创建": a folder named by 编辑框2 under CurrentFolderId; on success the
// choosers and the main folder list are reloaded and the window closes.
void CreateFolder(shell::App& app);
// Folder window 按钮5 "修改": new name 编辑框3 and new parent 组合框2 for the folder of 组合框1.
// Reloads nothing.
void ModifyFolder(shell::App& app);
// Folder menu "删除文件夹": asks first; on success reloads the folder list.
void DeleteFolderFromList(shell::App& app);
// Folder window 按钮3 "删除": the folder of 组合框1, without asking; on success refills the window.
void DeleteFolderFromWindow(shell::App& app);
// File menu "删除选中文件": asks first; on success reloads the first page of the selected folder.
void DeleteSelectedFile(shell::App& app);

// Share links on the clipboard ("复制成功！"); nothing at all without a selection.
void CopyFileLink(shell::App& app);    // file menu "获取文件分享链接"
void CopyFolderLink(shell::App& app);  // folder menu "获取文件夹分享链接"
// Pages in the default browser.
void OpenFilePage(shell::App& app);    // file menu "打开选中文件"; not without a selection
void OpenFolderPage(shell::App& app);  // folder menu "打开文件夹"; not without a selection
void OpenUploadFolderPage(shell::App& app);  // 按钮2 "打开": the folder CurrentFolderId

// Upload queue menu "删除": removes the selected entry of 列表框1; nothing without a selection.
// The file being uploaded may go too: its upload ends and is registered all the same.
void RemoveFromUploadQueue(shell::App& app);
// 按钮17 "复制": the invite text of 编辑框4 on the clipboard, no message.
void CopyInviteText(shell::App& app);

}  // namespace corvale::files
