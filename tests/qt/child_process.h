#pragma once
// The helper programs the desktop tests start (the X server, the window manager).

#include <sys/types.h>

#include <chrono>

namespace corvale::qt::testing {

// Ends a child: SIGTERM, then SIGKILL when it has not ended within limit; reaps it.
void StopChild(pid_t pid, std::chrono::milliseconds limit);

}  // namespace corvale::qt::testing
