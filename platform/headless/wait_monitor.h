#pragma once
// Answers the driver's `wait` commands: each waits, on a thread of the monitor's own, until the
// program is idle, a box or dialog waits for an answer, or its time runs out.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/headless/headless_frontend.h"
#include "platform/headless/protocol_io.h"

namespace corvale::headless {

class WaitMonitor {
public:
    WaitMonitor(const HeadlessFrontend& frontend, LineWriter& out);
    ~WaitMonitor();
    WaitMonitor(const WaitMonitor&) = delete;
    WaitMonitor& operator=(const WaitMonitor&) = delete;

    // Any thread: when the wait is over, writes reply (the command's id and "ok") with the
    // outcome added.
    void add(Json reply, std::chrono::milliseconds timeout);
    // Any thread: answers every wait still open with the program's state now, then stops
    // watching.
    void stop();

private:
    using Clock = std::chrono::steady_clock;
    struct Waiter {
        Json reply;
        Clock::time_point deadline;
    };
    void watch();
    // With the lock held: replies to the waits that are over (all of them when everything is).
    void answer(std::unique_lock<std::mutex>& lock, bool everything);

    const HeadlessFrontend& frontend_;
    LineWriter& out_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Waiter> waiters_;
    bool stopping_ = false;
    std::mutex joinMutex_;  // stop() may come from the exiting thread and from Run at once
    std::thread thread_;
};

}  // namespace corvale::headless
