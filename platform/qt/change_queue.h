#pragma once
// Control changes on their way from any thread to the window thread.
//
// Each change is recorded with a snapshot of the control, read from the model at once under the
// queue's lock. So the queue's order is the order of those reads, and the last entry of a control
// always holds its latest state: applying the entries in order shows each operation's changes in
// the order it made them and never leaves a control showing an older state than the model's.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/frontend.h"
#include "platform/gui/window_model.h"

namespace corvale::qt {

struct ControlChange {
    std::string win;
    std::uint64_t windowSerial = 0;  // the creation of the window the snapshot belongs to
    std::uint64_t sequence = 0;      // position among all reads of the queue
    gui::ControlState state;
    // An HTML view was pointed at an address, perhaps the one it shows: it loads it again.
    bool addressSet = false;
};

// Thread-safe.
class ChangeQueue {
public:
    // Any thread, right after the model changed. False when the control (or its window) no
    // longer exists. *wasEmpty tells whether the queue was empty before, so the caller knows it
    // must arrange for a drain.
    bool record(const gui::WindowModel& model, const std::string& win, const std::string& ctl,
                gui::Property what, bool* wasEmpty);
    // A snapshot of a whole window ordered with the changes: every change with a sequence below
    // *sequence is already in it. Nothing when the window does not exist.
    std::optional<gui::WindowState> snapshotWindow(const gui::WindowModel& model,
                                                   const std::string& win, std::uint64_t* sequence);
    std::vector<ControlChange> takeAll();

private:
    std::mutex mutex_;
    std::deque<ControlChange> queue_;
    std::uint64_t nextSequence_ = 1;
};

}  // namespace corvale::qt
