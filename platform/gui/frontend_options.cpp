/*
 * Chooses the front end and reads the launcher flags from the command line and the
 * CORVALE_FRONTEND value, and tells before Qt starts whether the Qt front end has a display to
 * use. ParseFrontendOptions applies the environment value first and lets each --frontend= flag
 * replace it, while every other argument, argv[0] included, goes to otherArgs. MissingDisplay then
 * reads -platform and -display from those otherArgs and weighs them against QT_QPA_PLATFORM,
 * DISPLAY and WAYLAND_DISPLAY through an Environment callback, so tests need not touch the process
 * environment.
 */
#include "platform/gui/frontend_options.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace corvale::gui {

namespace {

// An unknown name leaves kind as it was and records the error; the callers here ignore the return
// value and read options.error instead.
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
        // A null entry is treated as an empty argument, so it lands in otherArgs as an empty
        // string rather than being skipped.
        std::string_view arg = argv[i] ? argv[i] : "";
        // The i > 0 tests keep argv[0] out of option matching, so it always stays first in
        // otherArgs even if it spells an option.
        if (i > 0 && arg.substr(0, kFrontendFlag.size()) == kFrontendFlag) {
            if (!flagGiven) options.error.clear();  // the command line overrides the environment
            flagGiven = true;
            ApplyFrontendName(arg.substr(kFrontendFlag.size()), options);
        } else if (i > 0 && arg == "--manual-timers") {
            options.manualTimers = true;
        } else if (i > 0 && (arg == "--help" || arg == "-h")) {
            options.help = true;
        } else if (i > 0 && arg == "--version") {
            options.version = true;
        } else {
            options.otherArgs.emplace_back(arg);
        }
    }
    return options;
}

FrontendOptions ParseFrontendOptions(int argc, const char* const* argv) {
    return ParseFrontendOptions(argc, argv, std::getenv("CORVALE_FRONTEND"));
}

namespace {

// The value after a Qt option such as "-platform" among the program's arguments, or nullptr.
const char* QtOptionValue(const std::vector<std::string>& args, std::string_view option) {
    // Starting at 1 skips argv[0], and i + 1 < size stops an option in last place from matching
    // without a value; the returned pointer stays valid only as long as args does.
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == option) return args[i + 1].c_str();
    return nullptr;
}

bool Set(const char* value) { return value && *value; }

}  // namespace

std::string MissingDisplay(const FrontendOptions& options, const Environment& environment) {
    if (options.kind != FrontendKind::Qt) return {};
    const char* platforms = QtOptionValue(options.otherArgs, "-platform");
    if (!Set(platforms)) platforms = environment("QT_QPA_PLATFORM");
    // -display counts by its presence alone: any value after it, even an empty one, marks X11 as
    // available.
    const bool x11 = Set(environment("DISPLAY")) || QtOptionValue(options.otherArgs, "-display");
    const bool wayland = Set(environment("WAYLAND_DISPLAY"));
    if (!Set(platforms)) {
        if (x11 || wayland) return {};
        return "no display to show the windows on (DISPLAY and WAYLAND_DISPLAY are not set)";
    }
    // A list such as "wayland;xcb" is tried in order: one usable platform is enough.
    std::string_view list = platforms;
    while (!list.empty()) {
        const std::string_view name = list.substr(0, list.find(';'));
        // When no ';' remains, find gives npos, name is the whole rest and name.size() + 1 exceeds
        // the size, so min keeps remove_prefix in range. With only DISPLAY set, "wayland;xcb"
        // gives wayland (unusable), then xcb (usable), so the result is empty.
        list.remove_prefix(std::min(list.size(), name.size() + 1));
        // Names match by prefix, so any name starting with xcb follows DISPLAY; any other
        // non-empty name needs no display, and an empty entry, as in ";;", is never usable.
        const bool usable = name.starts_with("xcb")       ? x11
                            : name.starts_with("wayland") ? wayland
                                                          : !name.empty();
        if (usable) return {};
    }
    return "no display for the platform '" + std::string(platforms) +
           "' (DISPLAY or WAYLAND_DISPLAY is not set)";
}

std::string MissingDisplay(const FrontendOptions& options) {
    return MissingDisplay(options, [](const char* name) { return std::getenv(name); });
}

}  // namespace corvale::gui
