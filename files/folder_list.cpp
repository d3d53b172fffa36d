#include "files/folder_list.h"

#include <mutex>
#include <string>
#include <vector>

#include "files/file_list.h"
#include "files/list_items.h"
#include "files/page_readers.h"
#include "shell/app.h"
#include "text/charset.h"
#include "text/text.h"

namespace corvale::files {
namespace {

using shell::App;

std::string UploadPageAddress(const App& app, int folderId) {
    return app.config.folderBaseUrl + "sc/index2.php?zh=" + app.session.accountKey() +
           "&ml=" + text::NumberText(folderId);
}

// The folders of the folder window's page (service host), read with the window's own pattern.
std::vector<Entry> ReadFolderWindowPage(App& app) {
    const std::string page = app.fetchPageText(app.config.serviceBaseUrl +
                                               "sc/index.php?zh=" + app.session.accountKey());
    return ReadFolderEntries(page, app.ui.text("folder", "编辑框1"));
}

// The folder chosen in the folder window's 组合框1 becomes the upload folder.
void TakeChosenFolder(App& app) {
    const int folderId = app.ui.selectedData("folder", "组合框1");
    app.ui.setText("folder", "标签2", text::NumberText(folderId));
    app.currentFolderId = folderId;
    app.ui.setText("main", "标签8",
                   text::Gbk("上传文件夹：") + app.ui.selectedText("folder", "组合框1"));
}

}  // namespace

void LoadFolderList(App& app) {
    gui::Ui& ui = app.ui;
    unsigned ticket = 0;
    {
        std::lock_guard lock(app.folderListLoad);
        ticket = ++app.folderListLoads;
        ui.clearItems("main", "列表框1");
        ui.clearItems("main", "列表框2");
    }
    const std::string page = app.fetchPageText(
        app.config.folderBaseUrl + "sc/index.php?zh=" + app.session.accountKey() + "&ml=0");
    const std::vector<Entry> folders = ReadFolderEntries(page, ui.text("main", "编辑框1"));
    {
        std::lock_guard lock(app.folderListLoad);
        if (ticket != app.folderListLoads) return;  // a newer load shows the list
        if (folders.empty()) {
            ui.setItems("main", "列表框2", ToItems({DefaultFolder()}));
            return;
        }
        ui.setItems("main", "列表框2", ToItems(folders), 0);
    }
    ui.setUrl("main", "超文本浏览框1", UploadPageAddress(app, ui.selectedData("main", "列表框2")));
    app.log(text::Gbk("获取文件夹完毕。\r\n"));
    ui.startWorker([&app] { ShowSelectedFolderFiles(app); });
    ui.setText("main", "编辑框4",
               text::Gbk("哥们儿，快加入Corvale网盘联盟跟我一起赚外快吧，安全放心！到这里注册：") +
                   app.config.serviceBaseUrl + "zhuce.php?yq=" + app.session.memberId());
}

void ShowFolderWindow(App& app) { app.ui.showModal("folder"); }

void PrepareFolderWindow(App& app) {
    FillFolderWindow(app);
    app.ui.clearItems("folder", "组合框2");
}

void FillFolderWindow(App& app) {
    app.ui.clearItems("folder", "组合框1");
    app.ui.clearItems("folder", "组合框2");
    const std::vector<Entry> folders = ReadFolderWindowPage(app);
    if (folders.empty()) {
        app.ui.setItems("folder", "组合框1", ToItems({DefaultFolder()}));
        return;
    }
    const std::vector<gui::Item> items = ToItems(folders);
    app.ui.setItems("folder", "组合框1", items, static_cast<int>(items.size()) - 1);
    app.ui.setItems("folder", "组合框2", items, 0);
    TakeChosenFolder(app);
}

void FillParentChoices(App& app) {
    app.ui.clearItems("folder", "组合框2");
    const std::vector<Entry> folders = ReadFolderWindowPage(app);
    if (folders.empty()) {
        app.ui.setItems("folder", "组合框2", ToItems({DefaultFolder()}));
        return;
    }
    app.ui.setItems("folder", "组合框2", ToItems(folders), 0);
    TakeChosenFolder(app);
}

void ShowFolderDetails(App& app) {
    gui::Ui& ui = app.ui;
    const int position = ui.selection("folder", "组合框1");
    const int folderId = ui.selectedData("folder", "组合框1");
    const std::string name = ui.selectedText("folder", "组合框1");
    ui.setText("folder", "标签2", text::NumberText(folderId));
    ui.setText("folder", "编辑框3", name);
    app.currentFolderId = folderId;

    const std::string details =
        app.fetchPageText(app.config.serviceBaseUrl + "mlsx.php?pid=" + text::NumberText(folderId) +
                          "&zh=" + app.session.accountKey());
    const std::string parent = ReadDetailsParent(details);
    ui.setText("main", "标签8", text::Gbk("上传文件夹：") + name);

    FillParentChoices(app);
    // Both choosers come from the same page in the same order, so the chosen folder sits at the
    // same position among the parents: a folder cannot be its own parent.
    ui.removeItem("folder", "组合框2", position);
    const std::vector<gui::Item> parents = ui.items("folder", "组合框2");
    for (int i = 0; i < static_cast<int>(parents.size()); ++i) {
        if (text::NumberText(parents[i].data) == parent) ui.setSelection("folder", "组合框2", i);
    }
}

void ConfirmFolderChoice(App& app) {
    TakeChosenFolder(app);
    app.ui.destroy("folder");
}

void ShowUploadPageOfSelectedFolder(App& app) {
    app.ui.setCurrentPage("main", "选择夹1", 0);
    app.ui.setUrl("main", "超文本浏览框1",
                  UploadPageAddress(app, app.ui.selectedData("main", "列表框2")));
}

}  // namespace corvale::files
