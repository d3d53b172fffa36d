// Windows, event binding and control properties.

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/gui/ui_impl.h"

namespace corvale::gui {

Ui::Ui(std::vector<WindowDef> definitions)
    : impl_(std::make_unique<Impl>(std::move(definitions))) {}

WindowModel& Ui::model() { return impl_->model; }
const WindowModel& Ui::model() const { return impl_->model; }

// Takes frontendMutex before earlyMutex, then hands the tasks posted before attaching to the front
// end in the order they were posted, so none of them is lost or reordered.
void Ui::attach(Frontend& frontend) {
    std::unique_lock lock(impl_->frontendMutex);
    impl_->frontend = &frontend;
    std::lock_guard early(impl_->earlyMutex);
    for (Handler& task : impl_->earlyPosts) frontend.post(std::move(task));
    impl_->earlyPosts.clear();
}

void Ui::detach() {
    std::unique_lock lock(impl_->frontendMutex);
    impl_->frontend = nullptr;
}

// --- Event binding ---

void Ui::on(const std::string& win, const std::string& ctl, EventKind kind, Handler handler) {
    // Binding the same window, control and kind again replaces the earlier handler.
    impl_->handlers[{win, ctl, kind}] = std::move(handler);
}

void Ui::onMayClose(const std::string& win, CloseQuery query) {
    impl_->mayClose[win] = std::move(query);
}

void Ui::onMenu(const std::string& heading, const std::string& item, Handler handler) {
    impl_->menuHandlers[{heading, item}] = std::move(handler);
}

namespace {
// Thread-local, so each thread has its own acting window; an ActingWindow saves the previous value
// and restores it on destruction, so nested handlers unwind correctly.
thread_local std::string actingWindow;
}  // namespace

ActingWindow::ActingWindow(std::string win)
    : previous_(std::exchange(actingWindow, std::move(win))) {}

ActingWindow::~ActingWindow() { actingWindow = std::move(previous_); }

const std::string& ActingWindow::current() { return actingWindow; }

// Exceptions from the handler are caught and printed with what, so a failing handler does not
// escape into the event loop; the acting window is set for the whole call.
void Ui::Impl::runHandler(const std::string& win, const Handler& handler, const std::string& what) {
    ActingWindow acting(win);
    try {
        handler();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvale: %s failed: %s\n", what.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "corvale: %s failed\n", what.c_str());
    }
}

void Ui::Impl::dispatch(const std::string& win, const std::string& ctl, EventKind kind) {
    auto it = handlers.find({win, ctl, kind});
    if (it == handlers.end() || !it->second) return;
    // The handler is copied before it runs, so it stays alive even if it rebinds or replaces its
    // own entry in handlers while running.
    Handler handler = it->second;
    runHandler(win, handler, "handler of " + win + " " + ctl);
}

// A control the window's definition names is silent, because its window is simply not open; an
// undefined control is printed once per window and control pair. The set is guarded by mutex
// because property calls come from any thread.
void Ui::Impl::reportMissing(const std::string& win, const std::string& ctl) const {
    const WindowDef* def = model.definition(win);
    if (def) {
        bool defined = std::any_of(def->controls.begin(), def->controls.end(),
                                   [&](const ControlDef& c) { return c.name == ctl; });
        if (defined) return;  // a defined control of a window that is not open: reads as empty
    }
    std::lock_guard lock(mutex);
    if (!reportedMissing.insert({win, ctl}).second) return;
    std::fprintf(stderr, "corvale: no control %s in window %s\n", ctl.c_str(), win.c_str());
}

// --- Windows ---

void Ui::Impl::createWindow(const std::string& win) {
    // An existing window is left alone, so Created never fires twice; create returning false means
    // the model has no window of that name.
    if (model.exists(win)) return;
    if (!model.create(win)) {
        std::fprintf(stderr, "corvale: no window named %s\n", win.c_str());
        return;
    }
    // The front end learns of the window before the Created handler runs, so the handler's
    // property changes reach a window the front end already knows.
    toFrontend([&](Frontend& fe) { fe.windowCreated(win); });
    dispatch(win, "", EventKind::Created);
}

void Ui::Impl::showWindow(const std::string& win) {
    createWindow(win);  // its Created handler may already have destroyed it again
    // The front end is told only when setWindowVisible reports true.
    if (model.setWindowVisible(win, true)) {
        toFrontend([&](Frontend& fe) { fe.windowShown(win); });
    }
}

void Ui::Impl::hideWindow(const std::string& win) {
    if (model.setWindowVisible(win, false)) {
        toFrontend([&](Frontend& fe) { fe.windowHidden(win); });
    }
}

void Ui::Impl::destroyWindow(const std::string& win) {
    // The destroying set stops a Destroyed handler that destroys its own window from running the
    // teardown a second time.
    if (!model.exists(win) || destroying.count(win)) return;
    destroying.insert(win);
    // The handler runs first, while the window still exists and its controls can be read; then the
    // model entry, its blockers and any menu popped up on it go.
    dispatch(win, "", EventKind::Destroyed);
    model.remove(win);
    removeBlockers(win, 0);
    if (poppedWin == win) {
        poppedWin.clear();
        poppedHeading.clear();
    }
    toFrontend([&](Frontend& fe) { fe.windowDestroyed(win); });
    destroying.erase(win);
    // Destroying the start window ends the program, which ends any modal loops still waiting.
    if (win == startWindow) setQuitting();
}

void Ui::Impl::showModal(const std::string& win) {
    createWindow(win);
    // A serial of 0 means the window could not be created. The loop waits until the window's
    // serial differs from this one, so it ends when the window is destroyed, even if it is created
    // again under the same name.
    std::uint64_t serial = model.serial(win);
    if (!serial) return;
    model.setWindowModal(win, true);
    {
        std::lock_guard lock(mutex);
        // The blocker entry is pushed under mutex and removed again after the loop, however the
        // loop ended.
        blockers.push_back({model.takeSerial(), win, 0});
    }
    showWindow(win);
    runLoop([&] { return model.serial(win) != serial || quitting.load(); }, LoopKind::UserWait);
    removeBlockers(win, 0);
}

void Ui::Impl::setQuitting() {
    {
        std::lock_guard lock(mutex);
        // quitting is set under the mutex before notify_all, so a thread that checks it and then
        // waits on cv cannot miss the change; the front end is woken too so its loop sees it.
        quitting = true;
    }
    cv.notify_all();
    toFrontend([](Frontend& fe) { fe.wake(); });
}

// The lambda captures win by reference; runOnWindowThread waits until the window thread has
// carried it out, so the reference stays valid.
void Ui::create(const std::string& win) {
    impl_->runOnWindowThread([&] { impl_->createWindow(win); });
}

void Ui::show(const std::string& win) {
    impl_->runOnWindowThread([&] { impl_->showWindow(win); });
}

void Ui::hide(const std::string& win) {
    impl_->runOnWindowThread([&] { impl_->hideWindow(win); });
}

void Ui::showModal(const std::string& win) {
    impl_->runOnWindowThread([&] { impl_->showModal(win); });
}

void Ui::destroy(const std::string& win) {
    impl_->runOnWindowThread([&] { impl_->destroyWindow(win); });
}

bool Ui::exists(const std::string& win) const { return impl_->model.exists(win); }
bool Ui::isVisible(const std::string& win) const { return impl_->model.windowVisible(win); }

// --- Control properties ---

std::string Ui::text(const std::string& win, const std::string& ctl) const {
    std::string out;
    // For list and combo boxes the text is the selected entry's, or empty when the selection is -1
    // or out of range.
    impl_->read(win, ctl, [&](const ControlState& c) {
        if (!c.hasItems()) {
            out = c.text;
        } else if (c.selection >= 0 && c.selection < static_cast<int>(c.items.size())) {
            out = c.items[c.selection].text;
        }
    });
    return out;
}

void Ui::setText(const std::string& win, const std::string& ctl, std::string text) {
    impl_->change(win, ctl, Property::Text, [&](ControlState& c) {
        // Controls with items ignore setText; their text follows the selection.
        if (!c.hasItems()) c.text = std::move(text);
    });
}

void Ui::appendText(const std::string& win, const std::string& ctl, std::string_view text) {
    impl_->change(win, ctl, Property::Text, [&](ControlState& c) {
        if (!c.hasItems()) c.text.append(text);
    });
}

bool Ui::enabled(const std::string& win, const std::string& ctl) const {
    bool out = false;
    impl_->read(win, ctl, [&](const ControlState& c) { out = c.enabled; });
    return out;
}

void Ui::setEnabled(const std::string& win, const std::string& ctl, bool on) {
    impl_->change(win, ctl, Property::Enabled, [&](ControlState& c) { c.enabled = on; });
}

bool Ui::readOnly(const std::string& win, const std::string& ctl) const {
    bool out = false;
    impl_->read(win, ctl, [&](const ControlState& c) { out = c.readOnly; });
    return out;
}

void Ui::setReadOnly(const std::string& win, const std::string& ctl, bool on) {
    impl_->change(win, ctl, Property::ReadOnly, [&](ControlState& c) { c.readOnly = on; });
}

bool Ui::visible(const std::string& win, const std::string& ctl) const {
    bool out = false;
    impl_->read(win, ctl, [&](const ControlState& c) { out = c.visible(); });
    return out;
}

void Ui::setVisible(const std::string& win, const std::string& ctl, bool on) {
    // Only the mark is written; visible() reads c.visible() rather than the mark itself.
    impl_->change(win, ctl, Property::Visible, [&](ControlState& c) { c.markedVisible = on; });
}

bool Ui::checked(const std::string& win, const std::string& ctl) const {
    bool out = false;
    impl_->read(win, ctl, [&](const ControlState& c) { out = c.checked; });
    return out;
}

void Ui::setChecked(const std::string& win, const std::string& ctl, bool on) {
    impl_->change(win, ctl, Property::Checked, [&](ControlState& c) { c.checked = on; });
}

std::vector<Item> Ui::items(const std::string& win, const std::string& ctl) const {
    std::vector<Item> out;
    impl_->read(win, ctl, [&](const ControlState& c) { out = c.items; });
    return out;
}

int Ui::itemCount(const std::string& win, const std::string& ctl) const {
    int out = 0;
    impl_->read(win, ctl, [&](const ControlState& c) { out = static_cast<int>(c.items.size()); });
    return out;
}

void Ui::addItem(const std::string& win, const std::string& ctl, std::string text, int data) {
    impl_->change(win, ctl, Property::Items,
                  [&](ControlState& c) { c.items.push_back({std::move(text), data}); });
}

void Ui::removeItem(const std::string& win, const std::string& ctl, int index) {
    impl_->change(win, ctl, Property::Items, [&](ControlState& c) {
        // An out-of-range index changes nothing. With selection 3, removing entry 1 moves the
        // selection to 2, removing entry 3 clears it to -1, and removing entry 4 leaves it at 3.
        if (index < 0 || index >= static_cast<int>(c.items.size())) return;
        c.items.erase(c.items.begin() + index);
        if (c.selection == index) {
            c.selection = -1;
        } else if (c.selection > index) {
            --c.selection;
        }
    });
}

void Ui::clearItems(const std::string& win, const std::string& ctl) {
    impl_->change(win, ctl, Property::Items, [&](ControlState& c) {
        c.items.clear();
        c.selection = -1;
    });
}

void Ui::setItems(const std::string& win, const std::string& ctl, std::vector<Item> items,
                  int selection) {
    impl_->change(win, ctl, Property::Items, [&](ControlState& c) {
        c.items = std::move(items);
        // A selection outside the new list, such as 5 with three items, becomes -1, so the list
        // and its selection change together in one call.
        c.selection = selection >= 0 && selection < static_cast<int>(c.items.size()) ? selection
                                                                                     : -1;
    });
}

int Ui::selection(const std::string& win, const std::string& ctl) const {
    int out = -1;
    impl_->read(win, ctl, [&](const ControlState& c) {
        if (c.hasItems()) out = c.selection;
    });
    return out;
}

void Ui::setSelection(const std::string& win, const std::string& ctl, int index) {
    impl_->change(win, ctl, Property::Selection, [&](ControlState& c) {
        if (!c.hasItems()) return;
        // An out-of-range index clears the selection to -1 rather than keeping the old one.
        c.selection = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1;
    });
}

int Ui::selectedData(const std::string& win, const std::string& ctl) const {
    int out = -1;
    impl_->read(win, ctl, [&](const ControlState& c) {
        if (c.hasItems() && c.selection >= 0 && c.selection < static_cast<int>(c.items.size())) {
            out = c.items[c.selection].data;
        }
    });
    return out;
}

std::string Ui::selectedText(const std::string& win, const std::string& ctl) const {
    std::string out;
    impl_->read(win, ctl, [&](const ControlState& c) {
        if (c.hasItems() && c.selection >= 0 && c.selection < static_cast<int>(c.items.size())) {
            out = c.items[c.selection].text;
        }
    });
    return out;
}

int Ui::currentPage(const std::string& win, const std::string& tab) const {
    int out = -1;
    impl_->read(win, tab, [&](const ControlState& c) {
        // A tab control keeps its current page in selection; any other control reads as -1.
        if (c.kind == ControlKind::Tab) out = c.selection;
    });
    return out;
}

void Ui::setCurrentPage(const std::string& win, const std::string& tab, int page) {
    impl_->change(win, tab, Property::Page, [&](ControlState& c) {
        // Unlike setSelection, an out-of-range page is ignored and the current page stays.
        if (c.kind == ControlKind::Tab && page >= 0 && page < static_cast<int>(c.pages.size())) {
            c.selection = page;
        }
    });
}

int Ui::interval(const std::string& win, const std::string& timer) const {
    int out = 0;
    impl_->read(win, timer, [&](const ControlState& c) { out = c.interval; });
    return out;
}

void Ui::setInterval(const std::string& win, const std::string& timer, int ms) {
    impl_->change(win, timer, Property::Interval, [&](ControlState& c) {
        // Negative intervals become 0, which setInterval stores as is; only timers take the value.
        if (c.kind == ControlKind::Timer) c.interval = std::max(0, ms);
    });
}

int Ui::progress(const std::string& win, const std::string& bar) const {
    int out = 0;
    impl_->read(win, bar, [&](const ControlState& c) { out = c.progress; });
    return out;
}

void Ui::setProgress(const std::string& win, const std::string& bar, int position) {
    impl_->change(win, bar, Property::Progress,
                  [&](ControlState& c) { c.progress = std::clamp(position, 0, 100); });
}

std::string Ui::url(const std::string& win, const std::string& view) const {
    std::string out;
    impl_->read(win, view, [&](const ControlState& c) { out = c.url; });
    return out;
}

void Ui::setUrl(const std::string& win, const std::string& view, std::string url) {
    impl_->change(win, view, Property::Url, [&](ControlState& c) { c.url = std::move(url); });
}

// --- Desktop services ---

void Ui::openTarget(const std::string& target, const std::string& verb) {
    // Desktop services go to the front end through toFrontend and change nothing in the model.
    impl_->toFrontend([&](Frontend& fe) { fe.openTarget(target, verb); });
}

void Ui::setClipboard(const std::string& text) {
    impl_->toFrontend([&](Frontend& fe) { fe.setClipboard(text); });
}

void Ui::spawn(const std::string& path, const std::string& commandLine) {
    impl_->toFrontend([&](Frontend& fe) { fe.spawn(path, commandLine); });
}

}  // namespace corvale::gui
