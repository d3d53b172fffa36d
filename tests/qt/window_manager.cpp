/*
 * Starts openbox as a child process and drives the X server through the xdotool and xprop tools
 * for desktop tests. The WindowManager constructor forks and execs openbox, then polls xprop until
 * the root window names a supporting window manager; the destructor hands the child to StopChild.
 * Each helper below runs its tool through RunTool, which keeps the program's window thread
 * processing events through pumpUntil while the tool runs.
 */
#include "window_manager.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <chrono>
#include <cstdio>
#include <thread>

#include "child_process.h"

namespace corvale::qt::testing {

namespace {

using namespace std::chrono_literals;

// Bounds for openbox to manage the screen, the limit given to StopChild, and the limit for each
// tool run.
constexpr auto kStartLimit = 10s;
constexpr auto kStopLimit = 5s;
constexpr auto kToolLimit = 10s;

// Whether a window manager has announced itself on the screen's root window.
bool Managed() {
    // Waits with a blocking waitForFinished and pumps no events; it is only called from the
    // constructor.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
    // A hung xprop counts as not managed, so the caller's loop retries until its deadline.
    if (!xprop.waitForFinished(5000)) return false;
    return xprop.readAllStandardOutput().contains("window id #");
}

}  // namespace

WindowManager::WindowManager() {
    // In the child, exec follows directly. _exit(127) reports a failed exec without running atexit
    // handlers or flushing stdio buffers copied from the parent.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // it ends with the tests, even when they are killed
        int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull >= 0) ::dup2(devNull, STDERR_FILENO);  // it misses its Debian menu file
        ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid_ < 0) {
        std::fprintf(stderr, "qt tests: openbox could not be started\n");
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    // running_ is assigned on each pass, so it ends true as soon as xprop sees the manager. If
    // openbox exits first, waitpid reaps it and pid_ is cleared to -1 before the destructor passes
    // it on.
    while (!(running_ = Managed()) && std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    if (!running_) std::fprintf(stderr, "qt tests: openbox did not manage the screen\n");
}

WindowManager::~WindowManager() { StopChild(pid_, kStopLimit); }

bool RunTool(DesktopProgram& program, const QString& tool, const QStringList& arguments,
             QByteArray* output) {
    QProcess process;
    process.start(tool, arguments);
    // pumpUntil lets the window thread run while waiting and returns false after kToolLimit. A
    // tool still running then is killed and reaped, and the test is marked failed. Otherwise
    // output receives stdout, and success needs a normal exit with code 0.
    bool ended =
        program.pumpUntil([&] { return process.state() == QProcess::NotRunning; }, kToolLimit);
    if (!ended) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << tool.toStdString() << " " << arguments.join(' ').toStdString()
                      << ": no end in time";
        return false;
    }
    if (output) *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool Xdotool(DesktopProgram& program, const QStringList& arguments) {
    return RunTool(program, QStringLiteral("xdotool"), arguments);
}

bool Activate(DesktopProgram& program, QWidget* widget) {
    QWidget* window = widget->window();
    // Succeeds only when xdotool finished and Qt then reports the window active within pumpUntil's
    // default limit.
    return Xdotool(program, {"windowactivate", "--sync", QString::number(window->winId())}) &&
           program.pumpUntil([&] { return window->isActiveWindow(); });
}

bool ClickWithMouse(DesktopProgram& program, QWidget* widget, QPoint at) {
    // (-1, -1) is the default and means the centre of the widget's rect. Other points are
    // widget-local and are mapped to screen coordinates for xdotool, which moves the pointer there
    // and presses button 1.
    if (at == QPoint(-1, -1)) at = widget->rect().center();
    QPoint global = widget->mapToGlobal(at);
    return Xdotool(program, {"mousemove", "--sync", QString::number(global.x()),
                             QString::number(global.y()), "click", "1"});
}

bool ActivateAndClick(DesktopProgram& program, QWidget* widget, QPoint at) {
    return Activate(program, widget) && ClickWithMouse(program, widget, at);
}

std::vector<WId> StackingOrder(DesktopProgram& program) {
    QByteArray output;
    // Any tool failure gives an empty list.
    if (!RunTool(program, QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"},
                 &output)) {
        return {};
    }
    std::vector<WId> windows;
    static const QRegularExpression kId(QStringLiteral("0x[0-9a-fA-F]+"));
    // Each 0x... number in xprop's output becomes a WId in the order printed, so the property's
    // order is kept.
    for (const QRegularExpressionMatch& id : kId.globalMatch(QString::fromLatin1(output))) {
        windows.push_back(id.captured().toULongLong(nullptr, 16));
    }
    return windows;
}

}  // namespace corvale::qt::testing
