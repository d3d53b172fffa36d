#pragma once
// A private X server for the desktop tests, so they never draw on a member's screen and need no
// display of their own. Started with -displayfd (the server picks a free display number and
// reports it), stopped by the destructor.

#include <sys/types.h>

#include <string>

namespace corvale::qt::testing {

class XvfbDisplay {
public:
    // Starts Xvfb and sets DISPLAY. When Xvfb cannot be started, display() is empty and
    // DISPLAY is left alone.
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace corvale::qt::testing
