/*
 * Splits the post-sign-in start-up across two threads: a worker loads the folder list and then
 * runs the optional callback, while this thread does the remaining steps in order, so the two
 * loads may overlap.
 */
#include "files/start_up.h"

#include "controls/names.h"
#include "files/file_list.h"
#include "files/folder_list.h"
#include "shell/app.h"

namespace corvale::files {

namespace main_window = controls::main_window;

void StartFileManagement(shell::App& app, std::function<void()> afterFolderList) {
    // app is captured by reference, so it must outlive the worker.
    app.ui.startWorker([&app, afterFolderList = std::move(afterFolderList)] {
        LoadFolderList(app);
        if (afterFolderList) afterFolderList();
    });
    app.ui.setText(main_window::kWindow, main_window::kFileListAddress, FileListAddress(app));
    // The folder overview is requested at every start; its answer is not used.
    app.fetchPage(app.config.serviceBaseUrl + "wdml.php?pid=" + app.session.memberId());
    LoadFileList(app);
    app.ui.setSelection(main_window::kWindow, main_window::kPageSelector, 0);
}

}  // namespace corvale::files
