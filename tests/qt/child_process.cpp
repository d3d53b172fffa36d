/*
 * Stops a child process with SIGTERM, then polls it every 20 ms and, if it outlives the limit,
 * kills it with SIGKILL and reaps it.
 */
#include "child_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <thread>

namespace corvale::qt::testing {

void StopChild(pid_t pid, std::chrono::milliseconds limit) {
    // kill with a pid of 0 or below would signal a process group or every process.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace corvale::qt::testing
