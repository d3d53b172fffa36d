#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/headless/commands.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_frontend.h"
#include "platform/headless/wait_monitor.h"

namespace corvale::headless {

namespace {

// Keeps the protocol channel for ourselves: the returned descriptor is the old stdout, and fd 1
// now writes to stderr.
int TakeStdout() {
    std::fflush(stdout);
    int protocol = ::dup(STDOUT_FILENO);
    if (protocol < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::perror("corvale: moving stdout aside");
        return protocol < 0 ? STDOUT_FILENO : protocol;
    }
    return protocol;
}

}  // namespace

int Run(gui::Ui& ui, const std::string& startWindow, const Options& options) {
    // A driver that went away must not kill us with SIGPIPE; writes then fail with EPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    int outputFd = options.outputFd == STDOUT_FILENO ? TakeStdout() : options.outputFd;

    LineWriter out(outputFd);
    HeadlessFrontend frontend(ui, out, options.manualTimers);
    WaitMonitor waits(frontend, out);
    CommandProcessor commands(ui, frontend, out, waits);
    LineReader reader(
        options.inputFd, [&](std::string line) { commands.acceptLine(line); },
        [&] { commands.endOfInput(); });

    frontend.setBeforeExit([&] { waits.stop(); });
    ui.attach(frontend);
    // Read commands only once the loop runs, so they queue behind the start window's creation.
    ui.post([&] { reader.start(); });
    int code = ui.run(startWindow);

    reader.stop();
    waits.stop();  // open waits are answered before the last line
    Json exit = Json::object();
    exit["event"] = "exit";
    exit["code"] = code;
    out.writeFinal(exit);
    ui.detach();
    if (outputFd != options.outputFd) ::close(outputFd);
    return code;
}

}  // namespace corvale::headless
