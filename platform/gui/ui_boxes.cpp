// Message boxes and the file and folder dialogs. A box opened on the window thread runs a nested
// loop there and blocks input to the windows beneath it; opened from a worker it blocks only
// that worker.

#include <algorithm>
#include <cstdio>

#include "platform/gui/ui_impl.h"

namespace corvale::gui {

// Returns early, without opening anything, when the program is quitting, the loop has ended or no
// front end is attached. Then box->answered stays false, so each public wrapper returns its
// cancelled value (Cancel, no files or an empty folder).
void Ui::Impl::runBox(const std::shared_ptr<Box>& box, std::function<void(Frontend&)> show) {
    if (quitting || loopEnded) return;
    if (!attached()) {
        std::fprintf(stderr, "corvale: a box or dialog without a front end counts as cancelled\n");
        return;
    }
    const bool fromWindowThread = onWindowThread();
    {
        std::lock_guard lock(mutex);
        box->id = nextBox++;
    }
    // The owner is read here, on the calling thread, because ActingWindow::current() names the
    // window this thread acts for. Read inside open, it would name the window thread's window
    // instead.
    box->owner = boxOwnerNow();
    // Runs on the window thread: the box becomes open, then the front end shows it.
    auto open = [this, box, show, fromWindowThread] {
        if (quitting) return;
        {
            std::lock_guard lock(mutex);
            openBoxes[box->id] = box;
            // Only a box opened on the window thread blocks windows. The empty win marks the
            // blocker as a box's. The sequence comes from the same counter as window serials, so a
            // window created before the box (lower serial) is blocked and one created after it is
            // not.
            if (fromWindowThread) blockers.push_back({model.takeSerial(), "", box->id});
        }
        toFrontend([&](Frontend& fe) { show(fe); });
    };
    auto over = [this, box] {
        std::lock_guard lock(mutex);
        return box->answered || quitting.load() || loopEnded.load();
    };
    // The window thread cannot sleep, so it runs a nested loop until over() holds. A worker posts
    // open and sleeps on cv instead. If the post fails because the loop has ended, the worker
    // skips the wait and the box stays unanswered.
    if (fromWindowThread) {
        open();
        runLoop(over, LoopKind::UserWait);
    } else if (postTask(open)) {
        std::unique_lock lock(mutex);
        // The predicate repeats over() rather than calling it, because over() takes mutex itself
        // and cv.wait already holds it.
        cv.wait(lock, [&] { return box->answered || quitting.load() || loopEnded.load(); });
    }
    // An answered box was already erased by answerBox, so this only cleans up a box still open
    // when the program ends.
    finishBox(box);
}

// Prefers the window the caller acts for if it is visible. Otherwise windows() is sorted by
// serial, oldest first, so the reverse walk yields the newest visible window. With no visible
// window it returns "".
std::string Ui::Impl::boxOwnerNow() const {
    const std::string& acting = ActingWindow::current();
    if (!acting.empty() && model.windowVisible(acting)) return acting;
    std::vector<WindowState> windows = model.windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (it->visible) return it->name;
    }
    return {};
}

std::string Ui::boxOwner(int box) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->openBoxes.find(box);
    // An unknown or already closed box id gives "".
    return it == impl_->openBoxes.end() ? std::string() : it->second->owner;
}

// Removes a box that is still open (the program is ending) and tells the front end.
void Ui::Impl::finishBox(const std::shared_ptr<Box>& box) {
    bool wasOpen = false;
    {
        std::lock_guard lock(mutex);
        auto it = openBoxes.find(box->id);
        // Erases only when the entry is this very box object, so wasOpen is true only for a box
        // nobody answered.
        if (it != openBoxes.end() && it->second == box) {
            openBoxes.erase(it);
            wasOpen = true;
        }
    }
    // Drops the blocker this box added on the window thread; a box opened from a worker added
    // none.
    removeBlockers("", box->id);
    if (wasOpen) toFrontend([&](Frontend& fe) { fe.boxClosed(box->id); });
}

Answer Ui::messageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                      MsgIcon icon) {
    auto box = std::make_shared<Box>();
    box->kind = Box::Kind::Message;
    box->buttons = buttons;
    MessageBoxRequest request{text, caption, buttons, icon};
    impl_->runBox(box, [box, request](Frontend& fe) { fe.openMessageBox(box->id, request); });
    return box->answered ? box->answer : Answer::Cancel;
}

std::vector<std::string> Ui::openFiles(const FileDialogOptions& options) {
    auto box = std::make_shared<Box>();
    box->kind = Box::Kind::Files;
    box->multiSelect = options.multiSelect;
    impl_->runBox(box, [box, options](Frontend& fe) { fe.openFileDialog(box->id, options); });
    return box->answered ? box->files : std::vector<std::string>{};
}

std::string Ui::browseFolder(const std::string& title) {
    auto box = std::make_shared<Box>();
    box->kind = Box::Kind::Folder;
    impl_->runBox(box, [box, title](Frontend& fe) { fe.openFolderDialog(box->id, title); });
    return box->answered ? box->folder : std::string();
}

namespace {

// An Ok box accepts only Ok; every other button set accepts only Yes or No, so Cancel is never a
// valid click.
bool ButtonFits(MsgButtons buttons, Answer answer) {
    if (buttons == MsgButtons::Ok) return answer == Answer::Ok;
    return answer == Answer::Yes || answer == Answer::No;
}

}  // namespace

// Finds the open box, lets fill check and record the answer, and closes the box.
template <class Fill>
InputResult Ui::Impl::answerBox(int id, Box::Kind kind, Fill fill) {
    // fill runs with mutex held, so it must not take that lock. A refusal leaves the box open and
    // unanswered. On success, answered is set and the entry erased before unlocking, so the
    // waiting side's predicate sees both at once.
    Ui::Impl& impl = *this;
    std::shared_ptr<Box> box;
    {
        std::lock_guard lock(impl.mutex);
        auto it = impl.openBoxes.find(id);
        if (it == impl.openBoxes.end()) {
            return InputResult::Refused("no open box " + std::to_string(id));
        }
        if (it->second->kind != kind) {
            return InputResult::Refused("box " + std::to_string(id) + " is of another kind");
        }
        box = it->second;
        InputResult result = fill(*box);
        if (!result.accepted) return result;
        box->answered = true;
        impl.openBoxes.erase(it);
    }
    // Wakes a worker sleeping in runBox; fe.wake() below makes the window thread's nested loop
    // re-check over().
    impl.cv.notify_all();
    impl.removeBlockers("", id);
    impl.toFrontend([&](Frontend& fe) {
        fe.boxClosed(id);
        fe.wake();
    });
    return {};
}

InputResult Ui::answerMessageBox(int box, Answer answer) {
    return impl_->answerBox(box, Box::Kind::Message, [&](Box& b) {
        if (!ButtonFits(b.buttons, answer)) {
            return InputResult::Refused("the box has no such button");
        }
        b.answer = answer;
        return InputResult{};
    });
}

InputResult Ui::answerFileDialog(int box, std::vector<std::string> files) {
    return impl_->answerBox(box, Box::Kind::Files, [&](Box& b) {
        // A single-select dialog refuses two or more names. An empty list is accepted and returns
        // the same empty result as a cancel.
        if (!b.multiSelect && files.size() > 1) {
            return InputResult::Refused("the dialog takes one file");
        }
        if (std::any_of(files.begin(), files.end(), [](const auto& f) { return f.empty(); })) {
            return InputResult::Refused("empty file name");
        }
        b.files = std::move(files);
        return InputResult{};
    });
}

InputResult Ui::answerFolderDialog(int box, std::string folder) {
    return impl_->answerBox(box, Box::Kind::Folder, [&](Box& b) {
        // Any string is taken, including an empty one.
        b.folder = std::move(folder);
        return InputResult{};
    });
}

}  // namespace corvale::gui
