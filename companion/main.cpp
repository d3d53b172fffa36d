// The companion downloader's entry: reads its own file name (or --self-name=NAME), builds its
// state, binds its window's events and runs the window "companion" on the front end chosen on
// the command line (--frontend=headless|qt) or by CORVALE_FRONTEND.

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
#include "platform/gui/frontend_options.h"
#include "platform/gui/ui.h"
#include "platform/run_frontend.h"
#include "shell/companion_mark.h"
#include "shell/config.h"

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

}  // namespace

int main(int argc, char** argv) {
    const corvale::gui::FrontendOptions options = corvale::gui::ParseFrontendOptions(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "corvale-companion: %s\n", options.error.c_str());
        return 2;
    }

    corvale::net::RequestEngine engine;
    corvale::gui::Ui ui(corvale::companion::CompanionWindows());
    corvale::companion::CompanionApp app(corvale::shell::Config::fromEnvironment(), ui, engine,
                                         corvale::desktop::DesktopFolder(),
                                         SelfName(options.otherArgs));
    corvale::companion::BindCompanionEvents(app);

    const int code = corvale::platform::RunChosenFrontend(
        ui, corvale::controls::companion_window::kWindow, options, argc, argv, "corvale-companion");
    // Workers may still be in a request or a hash; let them end before the state goes away.
    app.download.Stop();
    ui.waitForWorkers(std::chrono::seconds(5));
    ui.detach();
    return code;
}
