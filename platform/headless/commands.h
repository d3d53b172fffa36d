#pragma once
// The driver's commands: each line read is parsed on the reader thread and carried out on the
// window thread, in order, with exactly one reply.

#include <string>

#include "platform/gui/ui.h"
#include "platform/headless/headless_frontend.h"
#include "platform/headless/protocol_io.h"
#include "platform/headless/wait_monitor.h"

namespace corvale::headless {

class CommandProcessor {
public:
    CommandProcessor(gui::Ui& ui, HeadlessFrontend& frontend, LineWriter& out,
                     WaitMonitor& waits);

    // Reader thread: answers a line that is no command at once, queues a command for the
    // window thread.
    void acceptLine(const std::string& line);
    // Reader thread: input has ended, which ends the program as `quit` does.
    void endOfInput();
    // Window thread: carries out one command and replies (`wait` replies later).
    void execute(const Json& command);

private:
    Json windows(const Json& command);
    Json get(const Json& command);
    Json set(const Json& command);
    Json check(const Json& command);
    Json click(const Json& command);
    Json select(const Json& command);
    Json menu(const Json& command);
    Json tick(const Json& command);
    Json close(const Json& command);
    Json answer(const Json& command);
    Json quit(const Json& command);

    gui::Ui& ui_;
    HeadlessFrontend& frontend_;
    LineWriter& out_;
    WaitMonitor& waits_;
};

}  // namespace corvale::headless
