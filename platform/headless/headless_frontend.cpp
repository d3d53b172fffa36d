/*
 * Serves as the Ui's front end in headless runs: window state changes, message and file boxes,
 * open, clipboard, spawn and exit each become a JSON event line on the writer, and the window
 * thread is the EventLoop it owns. Timer controls drive the loop's real-time timers unless manual
 * timers are on, in which case none are armed here. Open boxes sit in a map under their own mutex
 * so other threads can ask about them. idle() combines the loop's activity with the Ui's worker
 * and activity counts to say whether the program has settled.
 */
#include "platform/headless/headless_frontend.h"

#include "platform/gui/window_model.h"

namespace corvale::headless {

namespace {

const char* ButtonsName(gui::MsgButtons buttons) {
    // Any value other than YesNo is reported as "ok".
    return buttons == gui::MsgButtons::YesNo ? "yesno" : "ok";
}

const char* IconName(gui::MsgIcon icon) {
    switch (icon) {
        case gui::MsgIcon::Question: return "question";
        case gui::MsgIcon::Information: return "information";
        case gui::MsgIcon::Warning: return "warning";
        case gui::MsgIcon::Error: return "error";
        case gui::MsgIcon::None: break;
    }
    return "none";
}

Json Event(const char* name) {
    Json event = Json::object();
    event["event"] = name;
    return event;
}

}  // namespace

HeadlessFrontend::HeadlessFrontend(gui::Ui& ui, LineWriter& out, bool manualTimers)
    : ui_(ui),
      out_(out),
      manualTimers_(manualTimers),
      loop_([this](const std::string& win, const std::string& timer) {
          // Real-time ticks go to the Ui with no fired flag to fill.
          ui_.tick(win, timer, nullptr);
      }) {}

void HeadlessFrontend::runLoop(const std::function<bool()>& done, gui::LoopKind kind) {
    loop_.run(done, kind);
}

void HeadlessFrontend::post(std::function<void()> task) { loop_.post(std::move(task)); }

void HeadlessFrontend::wake() { loop_.wake(); }

void HeadlessFrontend::windowEvent(const std::string& win, const char* state) {
    Json event = Event("window");
    event["win"] = win;
    event["state"] = state;
    out_.write(event);
}

// Arms each timer defined with a positive interval, read from the model's snapshot of the new
// window; with manual timers none are armed.
void HeadlessFrontend::windowCreated(const std::string& win) {
    windowEvent(win, "created");
    if (manualTimers_) return;
    std::optional<gui::WindowState> window = ui_.model().window(win);
    if (!window) return;
    for (const gui::ControlState& c : window->controls) {
        if (c.kind == gui::ControlKind::Timer && c.interval > 0) {
            loop_.setTimer(win, c.name, c.interval);
        }
    }
}

void HeadlessFrontend::windowShown(const std::string& win) { windowEvent(win, "shown"); }

void HeadlessFrontend::windowHidden(const std::string& win) { windowEvent(win, "hidden"); }

void HeadlessFrontend::windowDestroyed(const std::string& win) {
    // The window's timers are dropped before the destroyed event is written.
    loop_.removeWindowTimers(win);
    windowEvent(win, "destroyed");
}

void HeadlessFrontend::controlChanged(const std::string& win, const std::string& ctl,
                                      gui::Property what) {
    // Only interval changes on timer controls matter; a new interval of 0 removes the timer
    // through setTimer.
    if (what != gui::Property::Interval || manualTimers_) return;
    std::optional<gui::ControlState> c = ui_.model().control(win, ctl);
    if (c && c->kind == gui::ControlKind::Timer) loop_.setTimer(win, ctl, c->interval);
}

void HeadlessFrontend::openBox(int box, BoxKind kind, Json event) {
    out_.write(event);
    // Listed as pending only once its event is out, so a `wait` reply never names a box the
    // driver has not heard of.
    std::lock_guard lock(boxesMutex_);
    boxes_[box] = kind;
}

void HeadlessFrontend::openMessageBox(int box, const gui::MessageBoxRequest& request) {
    Json event = Event("msgbox");
    event["box"] = box;
    PutText(event, "text", request.text);
    PutText(event, "caption", request.caption);
    event["buttons"] = ButtonsName(request.buttons);
    event["icon"] = IconName(request.icon);
    openBox(box, BoxKind::Message, std::move(event));
}

void HeadlessFrontend::openFileDialog(int box, const gui::FileDialogOptions& options) {
    Json event = Event("filedialog");
    event["box"] = box;
    PutText(event, "title", options.title);
    PutText(event, "dir", options.initialDir);
    event["multi"] = options.multiSelect;
    PutText(event, "filter", options.filter);
    openBox(box, BoxKind::Files, std::move(event));
}

void HeadlessFrontend::openFolderDialog(int box, const std::string& title) {
    Json event = Event("folderdialog");
    event["box"] = box;
    PutText(event, "title", title);
    openBox(box, BoxKind::Folder, std::move(event));
}

void HeadlessFrontend::boxClosed(int box) {
    std::lock_guard lock(boxesMutex_);
    boxes_.erase(box);
}

void HeadlessFrontend::popupMenu(const std::string&, const gui::MenuDef&) {
    // Nothing to show: the `menu` command chooses from the menu the Ui reports as up.
}

void HeadlessFrontend::openTarget(const std::string& target, const std::string& verb) {
    Json event = Event("open");
    PutText(event, "target", target);
    PutText(event, "verb", verb);
    out_.write(event);
}

void HeadlessFrontend::setClipboard(const std::string& text) {
    Json event = Event("clipboard");
    PutText(event, "text", text);
    out_.write(event);
}

void HeadlessFrontend::spawn(const std::string& path, const std::string& commandLine) {
    Json event = Event("spawn");
    PutText(event, "path", path);
    PutText(event, "cmdline", commandLine);
    out_.write(event);
}

void HeadlessFrontend::processExiting(int code) {
    // The hook, when set, runs before the exit line goes out through writeFinal.
    if (beforeExit_) beforeExit_();
    Json event = Event("exit");
    event["code"] = code;
    out_.writeFinal(event);
}

std::vector<int> HeadlessFrontend::pendingBoxes() const {
    std::lock_guard lock(boxesMutex_);
    std::vector<int> ids;
    for (const auto& [id, kind] : boxes_) ids.push_back(id);
    return ids;
}

std::optional<BoxKind> HeadlessFrontend::boxKind(int box) const {
    std::lock_guard lock(boxesMutex_);
    auto it = boxes_.find(box);
    if (it == boxes_.end()) return std::nullopt;
    return it->second;
}

bool HeadlessFrontend::idle() const {
    // A worker posts its last window-thread work before it ends, and a task may start a worker:
    // look at the window thread before and after the counts, and make sure nothing started.
    EventLoop::Activity before = loop_.activity();
    if (before.busy || before.queued) return false;
    // Running workers or activities can still post window-thread work, so the program is not idle
    // yet.
    if (ui_.runningWorkers() > 0 || ui_.runningActivities() > 0) return false;
    EventLoop::Activity after = loop_.activity();
    // An unchanged started count shows no task or tick began and finished between the two looks.
    return !after.busy && !after.queued && after.started == before.started;
}

}  // namespace corvale::headless
