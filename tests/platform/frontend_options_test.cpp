#include <gtest/gtest.h>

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

}  // namespace
}  // namespace corvale::gui
