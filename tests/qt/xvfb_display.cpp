/*
 * Starts Xvfb as a child process on a display number it picks itself, and points DISPLAY at it for
 * the rest of the test process. The constructor gives the child the write end of a pipe as
 * descriptor 3 and reads back the display number Xvfb writes there. It then sets display_ and
 * DISPLAY, and the destructor hands the child to StopChild. On any failure display_ stays empty.
 */
#include "xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "child_process.h"

namespace corvale::qt::testing {

namespace {
constexpr int kStartLimitMs = 15000;
constexpr auto kStopLimit = std::chrono::seconds(5);
}  // namespace

XvfbDisplay::XvfbDisplay() {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        // The server ends with the tests, even when they are killed. It writes its display
        // number to descriptor 3 once it accepts connections.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // dup2 gives descriptor 3 without close-on-exec. When the pipe already sits on 3, dup2
        // onto itself would change nothing, so its flag is cleared directly.
        if (pipeFds[1] == 3) {
            ::fcntl(3, F_SETFD, 0);  // keep it open across exec
        } else {
            ::dup2(pipeFds[1], 3);
        }
        int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull >= 0) ::dup2(devNull, STDERR_FILENO);  // it reports every display it tries
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten",
                 "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (pid_ < 0) {
        ::close(pipeFds[0]);
        std::fprintf(stderr, "qt tests: Xvfb could not be started\n");
        return;
    }
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
    // Reads one byte at a time until a newline, end of stream, an error or the deadline. Closing
    // the parent's write end first lets read return 0 if Xvfb exits without writing. For example,
    // "99\n" gives number "99" and DISPLAY ":99".
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd entry{pipeFds[0], POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
        char c;
        if (::read(pipeFds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(pipeFds[0]);
    // With no digits, DISPLAY stays untouched, but pid_ stays set so the destructor still stops
    // the child.
    if (number.empty()) {
        std::fprintf(stderr, "qt tests: Xvfb did not report its display\n");
        return;
    }
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
}

XvfbDisplay::~XvfbDisplay() { StopChild(pid_, kStopLimit); }

}  // namespace corvale::qt::testing
