// The client's entry: builds the App, binds the event table, and runs the start window on the
// front end chosen on the command line (--frontend=headless|qt) or by CORVALE_FRONTEND.

#include <cstdio>
#include <string>
#include <vector>

#include "net/request_engine.h"
#include "platform/desktop/folders.h"
#include "platform/gui/frontend_options.h"
#include "platform/gui/ui.h"
#include "platform/headless/headless.h"
#include "shell/app.h"
#include "shell/config.h"
#include "ui/client_windows.h"
#include "ui/event_table.h"

#ifdef CORVALE_HAVE_QT
#include "platform/qt/qt_frontend.h"
#endif

namespace {

corvale::shell::Folders DesktopFolders() {
    return {corvale::desktop::DocumentsFolder(), corvale::desktop::DesktopFolder(),
            corvale::desktop::PrivateTempFolder()};
}

int RunFrontend(corvale::gui::Ui& ui, corvale::net::RequestEngine& engine,
                const corvale::gui::FrontendOptions& options, int argc, char** argv) {
    if (options.kind == corvale::gui::FrontendKind::Headless) {
        corvale::headless::Options headless;
        headless.manualTimers = options.manualTimers;
        return corvale::headless::Run(ui, "main", headless);
    }
#ifdef CORVALE_HAVE_QT
    // The HTML views share their cookies with the engine (the QQ sign-in page, the upload page).
    return corvale::qt::Run(ui, "main", argc, argv, {.cookieEngine = &engine});
#else
    std::fprintf(stderr, "corvale: built without the Qt front end; use --frontend=headless\n");
    return 2;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const corvale::gui::FrontendOptions options = corvale::gui::ParseFrontendOptions(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "corvale: %s\n", options.error.c_str());
        return 2;
    }

    const corvale::shell::Config config = corvale::shell::Config::fromEnvironment();
    corvale::net::RequestEngine engine;
    corvale::gui::Ui ui(corvale::ui::ClientWindows(config));
    corvale::shell::App app(config, ui, engine, DesktopFolders());
    corvale::ui::BindClientEvents(app);

    const int code = RunFrontend(ui, engine, options, argc, argv);
    // Workers may still be in a request; let them end before the App goes away.
    ui.waitForWorkers(std::chrono::seconds(5));
    ui.detach();
    return code;
}
