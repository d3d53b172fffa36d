#pragma once
// Loads of one list that may overlap (a folder chosen while the last one still loads, a reload
// from a worker): each load begins by taking a ticket, and only the load begun last writes the
// list, so an older load that ends later never puts its page back over a newer one. Beginning
// and writing each run under one lock, so the list always holds one page's entries.

#include <mutex>

namespace corvale::shell {

class LatestLoadWins {
public:
    using Ticket = unsigned;

    // Runs start() (e.g. emptying the list) under the lock; returns this load's ticket.
    template <typename Start>
    Ticket begin(Start&& start) {
        std::lock_guard lock(mutex_);
        start();
        return ++latest_;
    }

    // Runs fill() under the lock when no load began after this one; false when one did.
    template <typename Fill>
    bool finish(Ticket ticket, Fill&& fill) {
        std::lock_guard lock(mutex_);
        if (ticket != latest_) return false;
        fill();
        return true;
    }

private:
    std::mutex mutex_;
    Ticket latest_ = 0;
};

}  // namespace corvale::shell
