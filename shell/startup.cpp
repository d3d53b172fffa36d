#include "shell/startup.h"

#include <vector>

#include "controls/names.h"
#include "shell/saved_login.h"
#include "shell/update_check.h"
#include "text/charset.h"
#include "text/text.h"

namespace corvale::shell {

namespace login_window = controls::login_window;
namespace main_window = controls::main_window;
namespace {

// Worker thread. A saved login that splits into anything but account and password (a password
// holding the separator, an empty password) still ticks the box but fills nothing.
void PutSavedLoginIntoBoxes(App& app) {
    const std::string saved = ReadSavedLogin(app.folders.documents);
    if (saved.empty()) return;
    app.ui.setChecked(login_window::kWindow, login_window::kRememberLogin, true);
    const std::vector<std::string> parts = text::SplitText(saved, text::Gbk("切割"));
    if (parts.size() != 2) return;
    app.ui.setText(login_window::kWindow, login_window::kAccount, parts[0]);
    app.ui.setText(login_window::kWindow, login_window::kPassword, parts[1]);
}

}  // namespace

bool StartUp(App& app) {
    app.lists.currentFolderId = 0;
    app.ui.showModal(login_window::kWindow);
    if (app.session.signedIn()) return true;
    app.ui.destroy(main_window::kWindow);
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

void EndProgram(App& app) {
    app.abandonRequests();
    SendVisitNotice(app);
}

}  // namespace corvale::shell
