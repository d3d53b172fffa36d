#pragma once
// Which front end a program runs with: `--frontend=headless|qt` on the command line, else the
// environment variable CORVALE_FRONTEND, else the Qt desktop; `--manual-timers` makes the
// headless front end's timers tick only on its `tick` command. `--help` (`-h`) and `--version`
// ask the program to say what it is instead of running.

#include <functional>
#include <string>
#include <vector>

namespace corvale::gui {

enum class FrontendKind { Qt, Headless };

struct FrontendOptions {
    FrontendKind kind = FrontendKind::Qt;
    bool manualTimers = false;
    bool help = false;
    bool version = false;
    // argv without the options above (argv[0] first), for the program and for Qt.
    std::vector<std::string> otherArgs;
    std::string error;  // non-empty: an unknown front end was named
};

// environmentFrontend: the value of CORVALE_FRONTEND, or nullptr when it is not set.
FrontendOptions ParseFrontendOptions(int argc, const char* const* argv,
                                     const char* environmentFrontend);
// The same, reading CORVALE_FRONTEND from the process environment.
FrontendOptions ParseFrontendOptions(int argc, const char* const* argv);

// Reads an environment variable: its value, or nullptr when it is not set.
using Environment = std::function<const char*(const char* name)>;

// Empty when the chosen front end can show its windows; else what is missing, in a few words.
// The desktop front end needs the display its platform names (Qt's -platform option, else
// QT_QPA_PLATFORM, else X11 or Wayland, whichever is there): DISPLAY for X11 (or Qt's -display
// option), WAYLAND_DISPLAY for Wayland. Platforms that draw elsewhere (offscreen, vnc, ...) need
// none. Asked before Qt starts, which would end the process on a missing display.
std::string MissingDisplay(const FrontendOptions& options, const Environment& environment);
std::string MissingDisplay(const FrontendOptions& options);  // the process environment

}  // namespace corvale::gui
