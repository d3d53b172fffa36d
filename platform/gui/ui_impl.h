#pragma once
// The Ui's private state, shared by ui.cpp (windows and properties), ui_input.cpp (user input),
// ui_boxes.cpp (message boxes and dialogs) and ui_threads.cpp (threads and the loop).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/gui/frontend.h"
#include "platform/gui/ui.h"
#include "platform/gui/window_model.h"

namespace corvale::gui {

struct Box {
    enum class Kind { Message, Files, Folder };
    int id = 0;
    Kind kind = Kind::Message;
    MsgButtons buttons = MsgButtons::Ok;
    bool multiSelect = false;
    bool answered = false;
    Answer answer = Answer::Cancel;
    std::vector<std::string> files;
    std::string folder;
    std::string owner;  // the window it belongs to, "" none
};

// What keeps input away from older windows: a modal window (win set) or a box opened on the
// window thread (win empty). Windows created before the blocker began are blocked.
struct Blocker {
    std::uint64_t sequence = 0;
    std::string win;
    int box = 0;
};

// The window whose event the calling thread is handling: set while a handler runs on the window
// thread, and handed to the workers it starts, so a box knows which window asked for it.
class ActingWindow {
public:
    explicit ActingWindow(std::string win);
    ~ActingWindow();
    ActingWindow(const ActingWindow&) = delete;
    ActingWindow& operator=(const ActingWindow&) = delete;
    static const std::string& current();

private:
    std::string previous_;
};

struct Ui::Impl {
    explicit Impl(std::vector<WindowDef> definitions) : model(std::move(definitions)) {}

    WindowModel model;

    // --- Front end. Calls hold the shared lock so detach() can wait for them to end. ---
    mutable std::shared_mutex frontendMutex;
    Frontend* frontend = nullptr;
    std::vector<Handler> earlyPosts;  // posted before attach; guarded by earlyMutex
    std::mutex earlyMutex;

    template <class F>
    void toFrontend(F&& f) const {
        std::shared_lock lock(frontendMutex);
        if (frontend) f(*frontend);
    }

    // --- Handlers: bound before run(), only read afterwards. ---
    std::map<std::tuple<std::string, std::string, EventKind>, Handler> handlers;
    std::map<std::string, CloseQuery> mayClose;
    std::map<std::pair<std::string, std::string>, Handler> menuHandlers;

    // --- Threads and the loop. `mutex` guards what follows it and pairs with `cv`. ---
    std::atomic<std::thread::id> windowThread{std::this_thread::get_id()};
    std::atomic<int> workers{0};
    std::atomic<int> activities{0};
    std::atomic<bool> quitting{false};  // start window destroyed: loops unwind
    std::atomic<bool> loopEnded{false}; // run() has returned: nothing runs on the window thread
    std::string startWindow;
    int exitCode = 0;

    mutable std::mutex mutex;
    std::condition_variable cv;
    std::uint64_t wakeGeneration = 0;
    std::map<int, std::shared_ptr<Box>> openBoxes;
    int nextBox = 1;
    std::vector<Blocker> blockers;
    mutable std::set<std::pair<std::string, std::string>> reportedMissing;

    // --- Window thread only. ---
    std::set<std::string> destroying;
    std::string poppedWin;
    std::string poppedHeading;
    std::vector<std::string> poppedDuringPress;

    bool onWindowThread() const { return std::this_thread::get_id() == windowThread.load(); }
    bool attached() const;
    // Queues a task for the window thread; false once the loop has ended.
    bool postTask(Handler task);
    // Runs fn on the window thread and waits for it (at once when already there).
    void runOnWindowThread(const Handler& fn);
    void runLoop(const std::function<bool()>& done, LoopKind kind);

    // Runs a handler for the window (see ActingWindow); what names it when it fails.
    void runHandler(const std::string& win, const Handler& handler, const std::string& what);
    void dispatch(const std::string& win, const std::string& ctl, EventKind kind);
    void runMenuHandler(const std::string& win, const std::string& heading,
                        const std::string& item);
    // The window a box opened now belongs to (see Ui::messageBox).
    std::string boxOwnerNow() const;
    void createWindow(const std::string& win);
    void showWindow(const std::string& win);
    void hideWindow(const std::string& win);
    void destroyWindow(const std::string& win);
    void showModal(const std::string& win);
    void popupMenu(const std::string& win, const std::string& heading);
    void setQuitting();

    bool blocked(const std::string& win) const;
    void removeBlockers(const std::string& win, int box);
    // Checks that a control exists and takes input; fills *state when it does.
    InputResult acceptInput(const std::string& win, const std::string& ctl,
                            ControlState* state) const;

    // Applies f to a control and tells the front end; reports a missing control once.
    template <class F>
    void change(const std::string& win, const std::string& ctl, Property what, F&& f) {
        if (!model.write(win, ctl, std::forward<F>(f))) {
            reportMissing(win, ctl);
            return;
        }
        toFrontend([&](Frontend& fe) { fe.controlChanged(win, ctl, what); });
    }
    template <class F>
    void read(const std::string& win, const std::string& ctl, F&& f) const {
        if (!model.read(win, ctl, std::forward<F>(f))) reportMissing(win, ctl);
    }
    void reportMissing(const std::string& win, const std::string& ctl) const;

    // Opens a box (show tells the front end) and waits for its answer or the program's end.
    void runBox(const std::shared_ptr<Box>& box, std::function<void(Frontend&)> show);
    void finishBox(const std::shared_ptr<Box>& box);
    template <class Fill>
    InputResult answerBox(int id, Box::Kind kind, Fill fill);
};

}  // namespace corvale::gui
