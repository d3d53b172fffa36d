/*
 * On each tick of the watchdog timer, asks the service about this account's sign-in. When the
 * answer shows the account signed in elsewhere, it stops the timer and closes the main window.
 */
#include "shell/watchdog.h"

#include "controls/names.h"
#include "shell/exclusive_run.h"
#include "shell/messages.h"
#include "text/charset.h"
#include "text/text.h"

namespace corvale::shell {

namespace main_window = controls::main_window;

bool IsSignInDisplaced(std::string_view page) {
    return text::TextBetween(page, "sxwj.php?zh=", "\"") == "CTYPE html PUBLIC ";
}

void SessionWatchdog(App& app) {
    const std::string accountKey = app.session.accountKey();
    if (accountKey.empty()) return;
    ExclusiveRun run(app.running.watchdog);
    if (!run.acquired()) return;

    const std::string page =
        app.fetchPageText(app.config.serviceBaseUrl + "sc/index1.php?zh=" + accountKey);
    if (!IsSignInDisplaced(page)) return;
    // Stopping the timer before the message box keeps later ticks from starting another check
    // while the member reads it.
    app.ui.setInterval(main_window::kWindow, main_window::kWatchdogTimer, 0);
    ShowMessage(app.ui, text::Gbk("您的帐号已在其它地方登录，软件即将退出……"));
    app.ui.destroy(main_window::kWindow);
}

}  // namespace corvale::shell
