#pragma once
// A helper program run by a test: started with its standard output on a pipe, it is ready once
// it prints a line starting with an agreed word. The destructor ends it (SIGTERM, then SIGKILL)
// and reaps it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace corvale::transfer::testing {

class ChildProcess {
public:
    // Runs argv and waits at most timeoutMs for a line starting with readyWord; ready() tells
    // whether it came, readyLine() holds it. An empty readyWord waits for nothing.
    ChildProcess(const std::vector<std::string>& argv, const std::string& readyWord, int timeoutMs);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool ready() const { return !readyLine_.empty(); }
    const std::string& readyLine() const { return readyLine_; }

    // The next line starting with word within timeoutMs; empty when none came (or it ended).
    std::string WaitForLine(const std::string& word, int timeoutMs);
    // Sends signal (0: none) and waits at most timeoutMs for the end; the wait status, or -1.
    int End(int signal, int timeoutMs);

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string received_;
    std::string readyLine_;
};

}  // namespace corvale::transfer::testing
