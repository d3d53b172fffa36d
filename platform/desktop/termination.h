#pragma once
// Ending in order when the desktop asks a program to end (SIGTERM at log-out, SIGINT from a
// terminal, SIGHUP when its terminal goes): the program stops its transfers so that what they
// wrote stays consistent and can be continued, then ends. Also: writing past the process's file
// size limit fails with EFBIG (a full disk, told as such) instead of killing the program with
// SIGXFSZ.

#include <functional>

namespace corvale::desktop {

// Call first thing in main, before any thread starts: blocks the three signals in the calling
// thread, so that every thread made later inherits the block, and ignores SIGXFSZ.
void BlockTerminationSignals();

// Starts the one thread that waits for the blocked signals and runs onSignal(signal) there, once,
// for the first that comes. onSignal is expected to end the process.
void WatchTerminationSignals(std::function<void(int signal)> onSignal);

}  // namespace corvale::desktop
