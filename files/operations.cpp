/*
 * Sends folder and file changes to the service as POST forms on serviceBaseUrl, builds and opens
 * share links, and handles small list chores. Each operation reads its ids from the current
 * selection of a list or chooser and reports through Inform, which converts a UTF-8 literal to GBK
 * for the message box. Successful changes refresh what they touched by calling the folder-list and
 * file-list code, which reread the service's pages. Success is judged from the answer text: the
 * deletes and the modify look for a "1", and folder creation needs more than two characters.
 */
#include "files/operations.h"

#include <string>

#include "controls/names.h"
#include "files/file_list.h"
#include "files/folder_list.h"
#include "net/form_value.h"
#include "shell/app.h"
#include "shell/messages.h"
#include "text/charset.h"
#include "text/text.h"

namespace corvale::files {

namespace folder_window = controls::folder_window;
namespace main_window = controls::main_window;
namespace {

using shell::App;

void Inform(App& app, std::string_view utf8Literal) {
    shell::ShowMessage(app.ui, text::Gbk(utf8Literal));
}

std::string Post(App& app, const std::string& script, const std::string& body) {
    return app.sendHttpRequestText(app.config.serviceBaseUrl + script, "POST", body);
}

// Counts as deleted whenever the answer contains "1" anywhere, as in "1" or "10". Any other
// answer, an empty one included, is reported by callers as a folder that still has sub-folders.
bool DeleteFolderOnService(App& app, int folderId) {
    const std::string id = text::NumberText(folderId);
    return text::Contains(
        Post(app, "post/scml.php?pid=" + id + "&zh=" + app.session.accountKey(), "vipjhm=" + id),
        "1");
}

std::string FilePageLink(const App& app, int fileId) {
    return app.config.serviceBaseUrl + "ym.php?pid=" + text::NumberText(fileId);
}

// The folder page shows the folder's files: the same address as the file list's first page.
std::string FolderPageLink(const App& app, int folderId) {
    return FolderFilesAddress(app, folderId);
}

int SelectedFileId(App& app) {
    return app.ui.selectedData(main_window::kWindow, main_window::kFileList);
}
int SelectedFolderId(App& app) {
    return app.ui.selectedData(main_window::kWindow, main_window::kFolderList);
}

void CopyLink(App& app, int id, const std::string& link) {
    if (id == -1) return;  // nothing selected
    app.ui.setClipboard(link);
    Inform(app, "复制成功！");
}

void OpenLink(App& app, const std::string& link) { app.ui.openTarget(link, "open"); }

}  // namespace

void CreateFolder(App& app) {
    // The name is converted from GBK to UTF-8 before it is form-encoded. The new folder goes under
    // CurrentFolderId, which the folder window's chooser sets.
    const std::string name = text::ConvertCharset(
        app.ui.text(folder_window::kWindow, folder_window::kNewFolderName), "GBK", "UTF-8");
    const std::string answer = Post(
        app, "post/cjml.php?zh=" + app.session.accountKey(),
        "fwmm=" + net::FormValue(name) + "&ejml=" + text::NumberText(app.lists.currentFolderId));
    // Line breaks are dropped before measuring, so "1\r\n" (one character left) counts as failure;
    // only three or more remaining characters count as success.
    if (text::ReplaceAll(answer, "\r\n", "").size() <= 2) {
        Inform(app, "创建失败！");
        return;
    }
    // On success the choosers are refilled before the message, then the main folder list reloads
    // and the window closes. FillFolderWindow makes the last listed folder CurrentFolderId.
    FillFolderWindow(app);
    Inform(app, "创建成功！");
    LoadFolderList(app);
    app.ui.destroy(folder_window::kWindow);
}

void ModifyFolder(App& app) {
    gui::Ui& ui = app.ui;
    const int folderId = ui.selectedData(folder_window::kWindow, folder_window::kFolderChoice);
    app.lists.currentFolderId = folderId;
    // The checks run in this order and stop at the first failure, with CurrentFolderId already
    // set: the default folder (id 0), a folder as its own parent, an empty name, and no parent
    // selected.
    if (folderId == 0) return Inform(app, "无法修改默认目录！");
    const int parentId = ui.selectedData(folder_window::kWindow, folder_window::kParentChoice);
    if (parentId == folderId) return Inform(app, "子目录不能是自己！");
    const std::string newName = ui.text(folder_window::kWindow, folder_window::kChangedName);
    if (newName.empty()) return Inform(app, "新目录名不能为空！");
    if (ui.selectedText(folder_window::kWindow, folder_window::kParentChoice).empty())
        return Inform(app, "请选择一个目录级别");

    // Here the whole body is converted after form-encoding, carrying the new name as btn2 and the
    // parent id as btn1.
    const std::string body = text::ConvertCharset(
        "btn2=" + net::FormValue(newName) + "&btn1=" + text::NumberText(parentId), "GBK", "UTF-8");
    const std::string answer = Post(
        app, "post/sz5.php?pid=" + app.session.accountKey() + "&mlid=" + text::NumberText(folderId),
        body);
    Inform(app, text::Contains(answer, "1") ? "修改成功！" : "修改失败！");
}

void DeleteFolderFromList(App& app) {
    // The question comes before the selection is read, so a cancel leaves CurrentFolderId
    // untouched.
    if (!shell::AskYesNo(app.ui, text::Gbk("是否删除该文件夹？"))) return;
    const int folderId = SelectedFolderId(app);
    app.lists.currentFolderId = folderId;
    if (folderId == 0) return Inform(app, "无法删除默认目录！");
    if (!DeleteFolderOnService(app, folderId)) return Inform(app, "该目录存在子目录，无法删除！");
    // The folder list reloads before the message, so the message appears once the reload has
    // returned.
    LoadFolderList(app);
    Inform(app, "删除成功！");
}

void DeleteFolderFromWindow(App& app) {
    const int folderId = app.ui.selectedData(folder_window::kWindow, folder_window::kFolderChoice);
    app.lists.currentFolderId = folderId;
    if (folderId == 0) return Inform(app, "无法删除默认目录！");
    if (!DeleteFolderOnService(app, folderId)) return Inform(app, "该目录存在子目录，无法删除！");
    FillFolderWindow(app);
    Inform(app, "删除成功！");
}

void DeleteSelectedFile(App& app) {
    if (!shell::AskYesNo(app.ui, text::Gbk("是否删除？"))) return;
    const std::string id = text::NumberText(SelectedFileId(app));
    const std::string answer =
        Post(app, "post/scwj.php?pid=" + id + "&zh=" + app.session.accountKey(), "vipjhm=" + id);
    if (!text::Contains(answer, "1")) return;  // a refusal shows nothing
    Inform(app, "删除成功！");
    // After a deletion the list goes back to the first page of the folder selected in 列表框2,
    // whichever page was shown before.
    app.ui.setText(main_window::kWindow, main_window::kFileListAddress,
                   FolderFilesAddress(app, SelectedFolderId(app)));
    LoadFileList(app);
}

void CopyFileLink(App& app) {
    const int fileId = SelectedFileId(app);
    // The link is built even for id -1; CopyLink then drops it without touching the clipboard.
    CopyLink(app, fileId, FilePageLink(app, fileId));
}

void CopyFolderLink(App& app) {
    const int folderId = SelectedFolderId(app);
    CopyLink(app, folderId, FolderPageLink(app, folderId));
}

void OpenFilePage(App& app) {
    const int fileId = SelectedFileId(app);
    if (fileId != -1) OpenLink(app, FilePageLink(app, fileId));
}

void OpenFolderPage(App& app) {
    const int folderId = SelectedFolderId(app);
    if (folderId != -1) OpenLink(app, FolderPageLink(app, folderId));
}

void OpenUploadFolderPage(App& app) {
    // Uses CurrentFolderId as it stands, with no selection check.
    OpenLink(app, FolderPageLink(app, app.lists.currentFolderId));
}

void RemoveFromUploadQueue(App& app) {
    app.ui.removeItem(main_window::kWindow, main_window::kUploadQueue,
                      app.ui.selection(main_window::kWindow, main_window::kUploadQueue));
}

void CopyInviteText(App& app) {
    app.ui.setClipboard(app.ui.text(main_window::kWindow, main_window::kInviteText));
}

}  // namespace corvale::files
