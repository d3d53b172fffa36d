#include "shell/startup.h"

#include <vector>

#include "shell/saved_login.h"
#include "shell/update_check.h"
#include "text/charset.h"
#include "text/text.h"

namespace corvale::shell {
namespace {

// Worker thread. A saved login that splits into anything but account and password (a password
// holding the separator, an empty password) still ticks the box but fills nothing.
void PutSavedLoginIntoBoxes(App& app) {
    const std::string saved = ReadSavedLogin(app.folders.documents);
    if (saved.empty()) return;
    app.ui.setChecked("login", "选择框1", true);
    const std::vector<std::string> parts = text::SplitText(saved, text::Gbk("切割"));
    if (parts.size() != 2) return;
    app.ui.setText("login", "编辑框1", parts[0]);
    app.ui.setText("login", "编辑框2", parts[1]);
}

}  // namespace

bool StartUp(App& app) {
    app.currentFolderId = 0;
    app.ui.showModal("login");
    if (app.session.signedIn()) return true;
    app.ui.destroy("main");
    return false;
}

void RestoreSavedLogin(App& app) {
    SendVisitNotice(app);
    app.ui.startWorker([&app] {
        PutSavedLoginIntoBoxes(app);
        CheckForUpdate(app);
    });
}

void EndUnlessSignedIn(App& app) {
    if (!app.session.signedIn()) app.ui.exitProcess(0);
}

}  // namespace corvale::shell
