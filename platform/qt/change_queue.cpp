#include "platform/qt/change_queue.h"

namespace corvale::qt {

bool ChangeQueue::record(const gui::WindowModel& model, const std::string& win,
                         const std::string& ctl, gui::Property what, bool* wasEmpty) {
    std::lock_guard lock(mutex_);
    *wasEmpty = queue_.empty();
    // Read under our lock: see the header. The model's own lock is never held while ours is
    // taken, so the two cannot deadlock.
    std::uint64_t serial = model.serial(win);
    std::optional<gui::ControlState> state = model.control(win, ctl);
    if (!serial || !state) return false;
    std::uint64_t sequence = nextSequence_++;
    bool addressSet = what == gui::Property::Url;
    // A burst of changes to one control (a log that grows line by line) needs only its last state.
    if (!queue_.empty()) {
        ControlChange& last = queue_.back();
        if (last.win == win && last.windowSerial == serial && last.state.name == ctl) {
            last.sequence = sequence;
            last.state = std::move(*state);
            last.addressSet = last.addressSet || addressSet;
            return true;
        }
    }
    queue_.push_back({win, serial, sequence, std::move(*state), addressSet});
    return true;
}

std::optional<gui::WindowState> ChangeQueue::snapshotWindow(const gui::WindowModel& model,
                                                            const std::string& win,
                                                            std::uint64_t* sequence) {
    std::lock_guard lock(mutex_);
    *sequence = nextSequence_++;
    return model.window(win);
}

std::vector<ControlChange> ChangeQueue::takeAll() {
    std::lock_guard lock(mutex_);
    std::vector<ControlChange> changes(std::make_move_iterator(queue_.begin()),
                                       std::make_move_iterator(queue_.end()));
    queue_.clear();
    return changes;
}

}  // namespace corvale::qt
