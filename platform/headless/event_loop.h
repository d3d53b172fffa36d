#pragma once
// The headless window thread: a queue of tasks run in order, nested loops, and real-time timer
// ticks. It also tells the driver's `wait` whether the window thread is busy.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/frontend.h"

namespace corvale::headless {

class EventLoop {
public:
    using Task = std::function<void()>;
    using TimerKey = std::pair<std::string, std::string>;  // window, timer control
    // Runs on the window thread when a timer is due.
    using TickHandler = std::function<void(const std::string& win, const std::string& timer)>;

    explicit EventLoop(TickHandler onTick) : onTick_(std::move(onTick)) {}

    // Window thread, nestable: runs tasks and due ticks until done() holds.
    void run(const std::function<bool()>& done, gui::LoopKind kind);
    // Any thread.
    void post(Task task);
    void wake();

    // Any thread. A timer with interval > 0 next ticks interval ms from now; 0 removes it.
    void setTimer(const std::string& win, const std::string& timer, int intervalMs);
    void removeWindowTimers(const std::string& win);

    struct Activity {
        bool busy = false;    // a task or tick runs, or a Pumping loop waits
        bool queued = false;  // tasks wait to run
        std::uint64_t started = 0;  // tasks and ticks started so far
    };
    Activity activity() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        int interval = 0;
        Clock::time_point due;
    };
    // With the lock held: the due timer to tick now (not one whose tick still runs), and the
    // time the loop may sleep until.
    bool takeDueTimer(TimerKey* key, Clock::time_point* sleepUntil);
    void runGuarded(const Task& task);

    TickHandler onTick_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Task> queue_;
    std::map<TimerKey, Timer> timers_;
    std::set<TimerKey> ticking_;
    std::vector<gui::LoopKind> loops_;
    bool waiting_ = false;  // the window thread sleeps in the innermost loop
    std::uint64_t started_ = 0;
    std::uint64_t wakes_ = 0;
};

}  // namespace corvale::headless
