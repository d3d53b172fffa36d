#include "files/start_up.h"

#include "files/file_list.h"
#include "files/folder_list.h"
#include "shell/app.h"

namespace corvale::files {

void StartFileManagement(shell::App& app) {
    app.ui.startWorker([&app] { LoadFolderList(app); });
    app.ui.setText("main", "编辑框3", FileListAddress(app));
    // The folder overview is requested at every start; its answer is not used.
    app.fetchPage(app.config.serviceBaseUrl + "wdml.php?pid=" + app.session.memberId());
    LoadFileList(app);
    app.ui.setSelection("main", "组合框1", 0);
}

}  // namespace corvale::files
