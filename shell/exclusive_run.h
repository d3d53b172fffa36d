#pragma once
// One run at a time of an operation that may be started again while it runs (a second click, a
// timer tick while the last check still waits for the server): the later run finds the flag set
// and does nothing.

#include <atomic>

namespace corvale::shell {

class ExclusiveRun {
public:
    explicit ExclusiveRun(std::atomic<bool>& running)
        : running_(running), owner_(!running.exchange(true)) {}
    ~ExclusiveRun() { release(); }
    ExclusiveRun(const ExclusiveRun&) = delete;
    ExclusiveRun& operator=(const ExclusiveRun&) = delete;

    // False: another run holds the flag; do nothing.
    bool acquired() const { return owner_; }
    // Lets the next run start before this one has returned.
    void release() {
        if (owner_) running_ = false;
        owner_ = false;
    }

private:
    std::atomic<bool>& running_;
    bool owner_;
};

}  // namespace corvale::shell
