#pragma once
// The headless front end's entry point: runs a program's windows driven over the driver
// protocol (JSON lines on stdin and stdout) instead of showing them.

#include <string>

#include "platform/gui/ui.h"

namespace corvale::headless {

struct Options {
    bool manualTimers = false;  // timers tick only on the `tick` command
    int inputFd = 0;            // commands
    // Protocol lines. When this is stdout, stdout is moved aside first and anything else the
    // process writes to it goes to stderr, so only protocol lines reach the driver.
    int outputFd = 1;
};

// Window thread (the caller's thread): attaches the headless front end to ui, creates and shows
// startWindow and serves commands until the start window is destroyed; then answers the waits
// still open, writes the `exit` event (code 0), detaches and returns 0. ui.exitProcess(code)
// ends the process from anywhere, after its own `exit` event. End of input ends the program as
// `quit` does. SIGPIPE is ignored from here on, so a driver that goes away cannot kill the
// process in the middle of a write.
int Run(gui::Ui& ui, const std::string& startWindow, const Options& options);

}  // namespace corvale::headless
