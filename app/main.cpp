// The client's entry: answers --help and --version, opens the support log, builds the App,
// binds the event table, and runs the start window on the front end chosen on the command line
// (--frontend=headless|qt) or by CORVALE_FRONTEND.

#include <chrono>
#include <cstdio>

#include "net/request_engine.h"
#include "platform/desktop/folders.h"
#include "platform/desktop/termination.h"
#include "platform/gui/frontend_options.h"
#include "platform/gui/ui.h"
#include "platform/run_frontend.h"
#include "shell/app.h"
#include "shell/command_line.h"
#include "shell/config.h"
#include "shell/saved_login.h"
#include "text/support_log.h"
#include "ui/client_windows.h"
#include "ui/event_table.h"

namespace {

corvale::shell::Folders DesktopFolders() {
    return {corvale::desktop::DocumentsFolder(), corvale::desktop::DesktopFolder(),
            corvale::desktop::PrivateTempFolder(), corvale::desktop::StateFolder()};
}

corvale::shell::ProgramDescription Client() {
    return {
        .name = "corvale",
        .summary =
            "The Corvale网盘 desktop client: sign in, upload files into the folders of your\n"
            "on-line space, share and download files, and watch the earnings their\n"
            "downloads bring.\n",
        .options = {},
        .files = {{corvale::shell::ConfigurationFile(corvale::desktop::DocumentsFolder()).string(),
                   "the saved sign-in, when 记住帐号密码 is ticked at sign-in"}}};
}

}  // namespace

int main(int argc, char** argv) {
    corvale::desktop::BlockTerminationSignals();
    const corvale::gui::FrontendOptions options = corvale::gui::ParseFrontendOptions(argc, argv);
    if (auto exitCode = corvale::shell::AnswerCommandLine(options, Client())) return *exitCode;
    corvale::supportlog::Open({.file = corvale::shell::SupportLogFile(), .program = "corvale"});

    const corvale::shell::Config config = corvale::shell::Config::fromEnvironment();
    corvale::net::RequestEngine engine;
    corvale::gui::Ui ui(corvale::ui::ClientWindows(config));
    corvale::shell::App app(config, ui, engine, DesktopFolders());
    corvale::ui::BindClientEvents(app);
    corvale::desktop::WatchTerminationSignals([&app, &ui](int signal) {
        // The running transfers stop in order: a download's part file and record stay, an
        // upload stays in the kept queue; both are continued later.
        app.download.Close();
        app.ftpUpload.Close();
        ui.exitProcess(128 + signal);
    });

    // The HTML views share their cookies with the engine (the QQ sign-in page, the upload page).
    const int code =
        corvale::platform::RunChosenFrontend(ui, "main", options, argc, argv, "corvale", &engine);
    // Workers may still be in a request; let them end before the App goes away.
    ui.waitForWorkers(std::chrono::seconds(5));
    ui.detach();
    return code;
}
