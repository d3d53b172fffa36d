/*
 * Keeps the open waits in a list and, on its own thread, polls the frontend every 2 ms while any
 * wait is open, replying to those that are over; stop() makes the thread answer all that remain
 * and exit.
 */
#include "platform/headless/wait_monitor.h"

namespace corvale::headless {

namespace {
// Idleness is a combination of counts owned by several threads, so it is polled.
constexpr auto kPoll = std::chrono::milliseconds(2);
}  // namespace

WaitMonitor::WaitMonitor(const HeadlessFrontend& frontend, LineWriter& out)
    : frontend_(frontend), out_(out), thread_([this] { watch(); }) {}

WaitMonitor::~WaitMonitor() { stop(); }

void WaitMonitor::add(Json reply, std::chrono::milliseconds timeout) {
    {
        std::lock_guard lock(mutex_);
        waiters_.push_back({std::move(reply), Clock::now() + timeout});
    }
    cv_.notify_all();
}

void WaitMonitor::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    std::lock_guard join(joinMutex_);
    if (thread_.joinable()) thread_.join();
}

void WaitMonitor::answer(std::unique_lock<std::mutex>& lock, bool everything) {
    // The frontend is queried without mutex_ held, so add() is not blocked meanwhile.
    lock.unlock();
    bool idle = frontend_.idle();
    std::vector<int> pending = frontend_.pendingBoxes();
    lock.lock();
    Clock::time_point now = Clock::now();
    std::erase_if(waiters_, [&](const Waiter& w) {
        // A wait stays only while the program is busy, no box waits and its deadline is ahead;
        // every reply written in one pass carries the same snapshot.
        if (!everything && !idle && pending.empty() && now < w.deadline) return false;
        Json reply = w.reply;
        reply["idle"] = idle;
        reply["pending"] = pending;
        out_.write(reply);
        return true;
    });
}

void WaitMonitor::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (waiters_.empty()) {
            cv_.wait(lock, [&] { return stopping_ || !waiters_.empty(); });
            continue;
        }
        answer(lock, false);
        cv_.wait_for(lock, kPoll, [&] { return stopping_; });
    }
    answer(lock, true);
}

}  // namespace corvale::headless
