/*
 * Starts a helper program with its standard output on a pipe, reads that pipe line by line for a
 * line starting with a given word, and later signals and reaps the program. The constructor spawns
 * the program and, when a ready word is given, calls WaitForLine once. received_ keeps bytes that
 * have been read but not yet matched, so each later WaitForLine carries on where the last one
 * stopped. End and the destructor both poll waitpid and set pid_ to -1 once the child is reaped,
 * so the destructor skips a child that End already reaped.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace corvale::transfer::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& readyWord,
                           int timeoutMs) {
    int pipeEnds[2];
    // Both ends are close-on-exec, and the child gets the write end only through the dup2 onto its
    // stdout. On failure pid_ and output_ stay -1, so ready() is false and End returns -1.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<char*> args;
    // posix_spawn takes char* const*, hence the cast. argv must outlive the call. args[0] is used
    // as the path and is not looked up in PATH.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const int spawned = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // With the parent's write end closed just above, reads see end of file once the child closes
    // stdout. output_ is kept even when the spawn failed, and the destructor closes it.
    output_ = pipeEnds[0];
    if (spawned != 0) {
        // -1 makes End return -1 and makes the destructor skip signalling.
        pid_ = -1;
        return;
    }

    if (!readyWord.empty()) readyLine_ = WaitForLine(readyWord, timeoutMs);
}

std::string ChildProcess::WaitForLine(const std::string& word, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Lines buffered by an earlier read are checked before polling again, so a match that
        // arrived together with an earlier line is not lost. Lines that do not match are dropped,
        // and a trailing partial line stays buffered.
        for (std::size_t end; (end = received_.find('\n')) != std::string::npos;) {
            const std::string line = received_.substr(0, end);
            received_.erase(0, end + 1);
            // A prefix test: "bytes" matches "bytes 2097152" but not "sent bytes".
            if (line.rfind(word, 0) == 0) return line;
        }
        // With timeoutMs 0 the deadline has already passed, so only lines that are already
        // buffered can be returned.
        if (output_ < 0 || std::chrono::steady_clock::now() >= deadline) return {};
        pollfd entry{output_, POLLIN, 0};
        // Polling in 50 ms slices keeps the deadline checked. A timeout or a poll error just
        // loops.
        if (::poll(&entry, 1, 50) <= 0) continue;
        char buffer[256];
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got <= 0) return {};  // it ended
        received_.append(buffer, static_cast<std::size_t>(got));
    }
}

// Tries timeoutMs/10 + 1 times, 10 ms apart: 5000 gives 501 checks, about 5 s. The result is the
// raw wait status, read with WIFSIGNALED or shifted right by 8 for the exit code.
int ChildProcess::End(int signal, int timeoutMs) {
    if (pid_ <= 0) return -1;
    if (signal != 0) ::kill(pid_, signal);
    int status = 0;
    for (int waited = 0; waited <= timeoutMs / 10; ++waited) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// Gives the child up to 40 × 50 ms, about 2 s, after SIGTERM. The SIGKILL that follows is reaped
// with a blocking waitpid, so no zombie is left behind.
ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int waited = 0; waited < 40; ++waited) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
    if (output_ >= 0) ::close(output_);
}

}  // namespace corvale::transfer::testing
