/*
 * Runs the headless window thread's work: posted tasks first, in order, then timers that are due,
 * sleeping on the condition variable in between. run can be entered again from inside a task or
 * tick, so loops_ keeps a stack of the nested loop kinds and every level re-checks its own done()
 * before each step. wakes_ is a counter that wake and setTimer bump, so a sleeping loop notices a
 * change even when no task was queued. started_ counts tasks and ticks begun, which lets
 * activity() callers tell whether anything ran between two looks.
 */
#include "platform/headless/event_loop.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace corvale::headless {

namespace {
// A Pumping loop's condition is changed by other threads, which may not wake us.
constexpr auto kPumpingPoll = std::chrono::milliseconds(5);
}  // namespace

void EventLoop::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    cv_.notify_all();
}

void EventLoop::wake() {
    {
        std::lock_guard lock(mutex_);
        ++wakes_;
    }
    cv_.notify_all();
}

void EventLoop::setTimer(const std::string& win, const std::string& timer, int intervalMs) {
    {
        std::lock_guard lock(mutex_);
        // An interval of 0 or below removes the timer; otherwise it is armed to tick intervalMs
        // from now, replacing any earlier due time.
        if (intervalMs <= 0) {
            timers_.erase({win, timer});
        } else {
            timers_[{win, timer}] = {intervalMs,
                                     Clock::now() + std::chrono::milliseconds(intervalMs)};
        }
        ++wakes_;  // the loop may sleep until an older due time
    }
    cv_.notify_all();
}

void EventLoop::removeWindowTimers(const std::string& win) {
    std::lock_guard lock(mutex_);
    std::erase_if(timers_, [&](const auto& entry) { return entry.first.first == win; });
}

EventLoop::Activity EventLoop::activity() const {
    std::lock_guard lock(mutex_);
    Activity a;
    a.queued = !queue_.empty();
    a.started = started_;
    // Busy while a task or tick runs, or while the innermost loop is Pumping even if asleep; with
    // no loop running, busy stays false.
    if (!loops_.empty()) a.busy = !waiting_ || loops_.back() == gui::LoopKind::Pumping;
    return a;
}

// Each overdue timer it reaches is rescheduled from now, so a late timer ticks once rather than
// catching up: interval 100 ms checked 350 ms late next falls due 100 ms from now. A timer whose
// previous tick still runs is rescheduled but skipped.
bool EventLoop::takeDueTimer(TimerKey* key, Clock::time_point* sleepUntil) {
    Clock::time_point now = Clock::now();
    *sleepUntil = Clock::time_point::max();
    for (auto& [timerKey, timer] : timers_) {
        if (timer.due <= now) {
            timer.due = now + std::chrono::milliseconds(timer.interval);
            if (!ticking_.count(timerKey)) {  // no tick inside its own unfinished tick
                *key = timerKey;
                return true;
            }
        }
        // sleepUntil ends as the earliest due time among the timers scanned.
        if (timer.due < *sleepUntil) *sleepUntil = timer.due;
    }
    return false;
}

void EventLoop::runGuarded(const Task& task) {
    try {
        task();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvale: window-thread task failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "corvale: window-thread task failed\n");
    }
}

void EventLoop::run(const std::function<bool()>& done, gui::LoopKind kind) {
    std::unique_lock lock(mutex_);
    loops_.push_back(kind);
    for (;;) {
        lock.unlock();
        bool finished = done();  // may take other locks: never with ours held
        lock.lock();
        if (finished) break;
        if (!queue_.empty()) {
            Task task = std::move(queue_.front());
            queue_.pop_front();
            ++started_;
            lock.unlock();
            runGuarded(task);
            // Drops the task and its captures before the lock is taken again.
            task = nullptr;
            lock.lock();
            continue;
        }
        TimerKey due;
        Clock::time_point sleepUntil;
        if (takeDueTimer(&due, &sleepUntil)) {
            // Marked as ticking so a nested loop run inside this tick cannot tick the same timer
            // again.
            ticking_.insert(due);
            ++started_;
            lock.unlock();
            runGuarded([&] { onTick_(due.first, due.second); });
            lock.lock();
            ticking_.erase(due);
            continue;
        }
        // A Pumping loop wakes at least every 5 ms to re-check done().
        if (kind == gui::LoopKind::Pumping) {
            sleepUntil = std::min(sleepUntil, Clock::now() + kPumpingPoll);
        }
        // Snapshot of the wake counter: any post, wake or setTimer after this point ends the wait.
        std::uint64_t wakes = wakes_;
        waiting_ = true;
        auto woken = [&] { return !queue_.empty() || wakes_ != wakes; };
        if (sleepUntil == Clock::time_point::max()) {
            cv_.wait(lock, woken);
        } else {
            cv_.wait_until(lock, sleepUntil, woken);
        }
        waiting_ = false;
    }
    loops_.pop_back();
}

}  // namespace corvale::headless
