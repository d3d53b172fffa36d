/*
 * Tests the front-end option parser and the display check. The parser picks the front end from
 * --frontend= first, then from the environment string, then defaults to Qt. It takes the options
 * it knows out of otherArgs and records an error for unknown front-end names. MissingDisplay gets
 * its variables through a lookup callback, so these cases never read or change the real
 * environment.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/gui/frontend_options.h"

namespace corvale::gui {
namespace {

TEST(FrontendOptions, CommandLineOverEnvironmentOverDefault) {
    struct Case {
        std::vector<const char*> argv;
        const char* environment;
        FrontendKind kind;
        bool manualTimers;
        bool error;
        std::vector<std::string> otherArgs;
    };
    // An empty environment string counts as unset. A command-line choice wins even over a bogus
    // environment value, with no error. A bogus value alone sets an error and leaves the kind at
    // Qt. --manual-timers is taken out of otherArgs, while an unknown option such as --self-name
    // passes through.
    const Case cases[] = {
        {{"corvale"}, nullptr, FrontendKind::Qt, false, false, {"corvale"}},
        {{"corvale"}, "", FrontendKind::Qt, false, false, {"corvale"}},
        {{"corvale"}, "headless", FrontendKind::Headless, false, false, {"corvale"}},
        {{"corvale", "--frontend=qt"}, "headless", FrontendKind::Qt, false, false, {"corvale"}},
        {{"corvale", "--frontend=headless", "--manual-timers", "--self-name=_8412_.exe"},
         nullptr, FrontendKind::Headless, true, false, {"corvale", "--self-name=_8412_.exe"}},
        {{"corvale", "--frontend=headless"}, "bogus", FrontendKind::Headless, false, false,
         {"corvale"}},
        {{"corvale"}, "bogus", FrontendKind::Qt, false, true, {"corvale"}},
        {{"corvale", "--frontend=tk"}, nullptr, FrontendKind::Qt, false, true, {"corvale"}},
    };
    for (const Case& c : cases) {
        std::string label = c.environment ? c.environment : "(unset)";
        for (const char* arg : c.argv) label += std::string(" ") + arg;
        FrontendOptions options =
            ParseFrontendOptions(static_cast<int>(c.argv.size()), c.argv.data(), c.environment);
        EXPECT_EQ(options.kind, c.kind) << label;
        EXPECT_EQ(options.manualTimers, c.manualTimers) << label;
        EXPECT_EQ(!options.error.empty(), c.error) << label;
        EXPECT_EQ(options.otherArgs, c.otherArgs) << label;
    }
}

TEST(FrontendOptions, HelpAndVersionAskedAnywhereOnTheLine) {
    // -h and --version are found after other options and removed from otherArgs.
    const char* argv[] = {"corvale", "--frontend=headless", "-h", "--version"};
    FrontendOptions options = ParseFrontendOptions(4, argv, nullptr);
    EXPECT_TRUE(options.help);
    EXPECT_TRUE(options.version);
    EXPECT_EQ(options.otherArgs, std::vector<std::string>{"corvale"});
    // "--helpless" must not count as help, so matching is on whole words, not prefixes.
    const char* plain[] = {"corvale", "--helpless"};
    options = ParseFrontendOptions(2, plain, nullptr);
    EXPECT_FALSE(options.help);
    EXPECT_FALSE(options.version);
}

TEST(FrontendOptions, MissingDisplayOnlyWhereTheDesktopFrontEndHasNone) {
    using Variables = std::map<std::string, std::string>;
    struct Case {
        std::vector<const char*> argv;
        Variables environment;
        bool missing;
    };
    // Headless never needs a display, and an empty DISPLAY counts as absent. A -display argument
    // or an offscreen or minimal platform is enough. A -platform argument overrides
    // QT_QPA_PLATFORM. xcb needs DISPLAY and wayland needs WAYLAND_DISPLAY in particular, while a
    // list such as "wayland;xcb" is satisfied when any entry has its display.
    const Case cases[] = {
        {{"corvale"}, {}, true},
        {{"corvale"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},
        {{"corvale", "--frontend=headless"}, {}, false},
        {{"corvale"}, {{"DISPLAY", ":0"}}, false},
        {{"corvale"}, {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {{"corvale", "-display", ":3"}, {}, false},
        {{"corvale"}, {{"QT_QPA_PLATFORM", "offscreen"}}, false},
        {{"corvale", "-platform", "minimal"}, {{"QT_QPA_PLATFORM", "xcb"}}, false},
        {{"corvale", "-platform", "xcb"}, {{"QT_QPA_PLATFORM", "offscreen"}}, true},
        {{"corvale"}, {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{"corvale"}, {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}}, true},
        {{"corvale"}, {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, false},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const char* arg : c.argv) label += std::string(arg) + " ";
        for (const auto& [name, value] : c.environment) label += name + "=" + value + " ";
        // Parsing is given a null environment here, so the kind comes only from argv.
        const FrontendOptions options =
            ParseFrontendOptions(static_cast<int>(c.argv.size()), c.argv.data(), nullptr);
        // The lookup returns nullptr for an unlisted name, just as getenv does for an unset
        // variable.
        const std::string missing = MissingDisplay(options, [&](const char* name) {
            auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(!missing.empty(), c.missing) << label << missing;
    }
}

}  // namespace
}  // namespace corvale::gui
