#include "platform/gui/frontend_options.h"

#include <cstdlib>
#include <string_view>

namespace corvale::gui {

namespace {

bool ApplyFrontendName(std::string_view name, FrontendOptions& options) {
    if (name == "headless") {
        options.kind = FrontendKind::Headless;
    } else if (name == "qt") {
        options.kind = FrontendKind::Qt;
    } else {
        options.error = "unknown front end '" + std::string(name) + "' (use headless or qt)";
        return false;
    }
    return true;
}

}  // namespace

FrontendOptions ParseFrontendOptions(int argc, const char* const* argv,
                                     const char* environmentFrontend) {
    FrontendOptions options;
    if (environmentFrontend && *environmentFrontend) {
        ApplyFrontendName(environmentFrontend, options);
    }
    constexpr std::string_view kFrontendFlag = "--frontend=";
    bool flagGiven = false;
    for (int i = 0; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (i > 0 && arg.substr(0, kFrontendFlag.size()) == kFrontendFlag) {
            if (!flagGiven) options.error.clear();  // the command line overrides the environment
            flagGiven = true;
            ApplyFrontendName(arg.substr(kFrontendFlag.size()), options);
        } else if (i > 0 && arg == "--manual-timers") {
            options.manualTimers = true;
        } else {
            options.otherArgs.emplace_back(arg);
        }
    }
    return options;
}

FrontendOptions ParseFrontendOptions(int argc, const char* const* argv) {
    return ParseFrontendOptions(argc, argv, std::getenv("CORVALE_FRONTEND"));
}

}  // namespace corvale::gui
