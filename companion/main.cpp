// The companion downloader's entry: answers --help and --version, opens the support log, reads
// its own file name (or --self-name=NAME), builds its state, binds its window's events and runs the
// window "companion" on the front end chosen on the command line (--frontend=headless|qt) or by
// CORVALE_FRONTEND.

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "companion/companion_app.h"
#include "companion/companion_windows.h"
#include "companion/operations.h"
#include "controls/names.h"
#include "net/request_engine.h"
#include "platform/desktop/folders.h"
#include "platform/desktop/termination.h"
#include "platform/gui/frontend_options.h"
#include "platform/gui/ui.h"
#include "platform/run_frontend.h"
#include "shell/command_line.h"
#include "shell/companion_mark.h"
#include "shell/config.h"
#include "text/support_log.h"

namespace {

// Kept in the image although nothing reads it here: the client looks for it.
[[gnu::used]] constexpr std::array kCompanionMark = std::to_array(corvale::shell::kCompanionMark);

constexpr std::string_view kSelfNameOption = "--self-name=";

// The file name the program takes as its own, without its folder: --self-name=NAME, else the
// name of the executable file it runs from, else the name it was started under.
std::string SelfName(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (arg.starts_with(kSelfNameOption)) return arg.substr(kSelfNameOption.size());
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return executable.filename().string();
    return args.empty() ? std::string() : std::filesystem::path(args[0]).filename().string();
}

corvale::shell::ProgramDescription Companion() {
    return {.name = "corvale-companion",
            .summary =
                "The Corvale网盘 companion downloader. The client writes it out under a name\n"
                "that carries a file's number (_8412_.exe) and starts it; it downloads that\n"
                "file into the Desktop folder and checks its MD5.\n",
            .options = {{"--self-name=NAME",
                         "the file name the program takes as its own (default: the name of its "
                         "executable file)"}},
            .files = {{corvale::desktop::DesktopFolder().string(),
                       "where the downloaded file goes, unless another folder is chosen"}}};
}

}  // namespace

int main(int argc, char** argv) {
    corvale::desktop::BlockTerminationSignals();
    const corvale::gui::FrontendOptions options = corvale::gui::ParseFrontendOptions(argc, argv);
    if (auto exitCode = corvale::shell::AnswerCommandLine(options, Companion())) return *exitCode;
    corvale::supportlog::Open(
        {.file = corvale::shell::SupportLogFile(), .program = "corvale-companion"});

    corvale::net::RequestEngine engine;
    corvale::gui::Ui ui(corvale::companion::CompanionWindows());
    corvale::companion::CompanionApp app(
        corvale::shell::Config::fromEnvironment(), ui, engine, corvale::desktop::DesktopFolder(),
        corvale::desktop::StateFolder() / "downloads", SelfName(options.otherArgs));
    corvale::companion::BindCompanionEvents(app);
    corvale::desktop::WatchTerminationSignals([&app, &ui](int signal) {
        app.download.Close();  // its part file and record stay, to be continued
        ui.exitProcess(128 + signal);
    });

    const int code = corvale::platform::RunChosenFrontend(
        ui, corvale::controls::companion_window::kWindow, options, argc, argv, "corvale-companion");
    // Workers may still be in a request or a hash; let them end before the state goes away.
    app.download.Stop();
    ui.waitForWorkers(std::chrono::seconds(5));
    ui.detach();
    return code;
}
