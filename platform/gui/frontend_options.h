#pragma once
// Which front end a program runs with: `--frontend=headless|qt` on the command line, else the
// environment variable CORVALE_FRONTEND, else the Qt desktop; `--manual-timers` makes the
// headless front end's timers tick only on its `tick` command.

#include <string>
#include <vector>

namespace corvale::gui {

enum class FrontendKind { Qt, Headless };

struct FrontendOptions {
    FrontendKind kind = FrontendKind::Qt;
    bool manualTimers = false;
    // argv without the options above (argv[0] first), for the program and for Qt.
    std::vector<std::string> otherArgs;
    std::string error;  // non-empty: an unknown front end was named
};

// environmentFrontend: the value of CORVALE_FRONTEND, or nullptr when it is not set.
FrontendOptions ParseFrontendOptions(int argc, const char* const* argv,
                                     const char* environmentFrontend);
// The same, reading CORVALE_FRONTEND from the process environment.
FrontendOptions ParseFrontendOptions(int argc, const char* const* argv);

}  // namespace corvale::gui
