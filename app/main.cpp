// The client's entry: builds the App, binds the event table, and runs the start window on the
// front end chosen on the command line (--frontend=headless|qt) or by CORVALE_FRONTEND.

#include <chrono>
#include <cstdio>

#include "net/request_engine.h"
#include "platform/desktop/folders.h"
#include "platform/gui/frontend_options.h"
#include "platform/gui/ui.h"
#include "platform/run_frontend.h"
#include "shell/app.h"
#include "shell/config.h"
#include "ui/client_windows.h"
#include "ui/event_table.h"

namespace {

corvale::shell::Folders DesktopFolders() {
    return {corvale::desktop::DocumentsFolder(), corvale::desktop::DesktopFolder(),
            corvale::desktop::PrivateTempFolder()};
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

    // The HTML views share their cookies with the engine (the QQ sign-in page, the upload page).
    const int code =
        corvale::platform::RunChosenFrontend(ui, "main", options, argc, argv, "corvale", &engine);
    // Workers may still be in a request; let them end before the App goes away.
    ui.waitForWorkers(std::chrono::seconds(5));
    ui.detach();
    return code;
}
