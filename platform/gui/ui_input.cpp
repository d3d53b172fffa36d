// Input from the front end: what a person does at the desktop, applied to the model and
// dispatched to the handlers on the window thread.

#include <algorithm>
#include <cstdio>

#include "platform/gui/ui_impl.h"

namespace corvale::gui {

// A window is blocked when another window's or a box's blocker began after it was created.
// Example: window A has serial 3 and a modal B starts a blocker with sequence 5, so A is blocked;
// C, created next with serial 6, is not. A missing window has serial 0, so any blocker blocks it.
bool Ui::Impl::blocked(const std::string& win) const {
    std::uint64_t serial = model.serial(win);
    std::lock_guard lock(mutex);
    return std::any_of(blockers.begin(), blockers.end(), [&](const Blocker& b) {
        // b.win != win keeps a modal window from blocking itself; box blockers have an empty win
        // and apply to every window older than the box.
        return b.win != win && b.sequence > serial;
    });
}

void Ui::Impl::removeBlockers(const std::string& win, int box) {
    std::lock_guard lock(mutex);
    // Removes only blockers matching both the window name and the box id; boxes pass "" and their
    // id.
    std::erase_if(blockers, [&](const Blocker& b) { return b.win == win && b.box == box; });
}

// Checks run in order (window, control, enabled, blocked), and the first failing one gives the
// refusal text. *state is written only when all pass.
InputResult Ui::Impl::acceptInput(const std::string& win, const std::string& ctl,
                                  ControlState* state) const {
    if (!model.exists(win)) return InputResult::Refused("no window " + win);
    std::optional<ControlState> c = model.control(win, ctl);
    if (!c) return InputResult::Refused("no control " + ctl + " in window " + win);
    if (!c->enabled) return InputResult::Refused("control " + ctl + " is disabled");
    if (blocked(win)) return InputResult::Refused("window " + win + " is blocked by a modal window");
    if (state) *state = std::move(*c);
    return {};
}

bool Ui::blocked(const std::string& win) const { return impl_->blocked(win); }

InputResult Ui::click(const std::string& win, const std::string& ctl) {
    ControlState c;
    if (InputResult r = impl_->acceptInput(win, ctl, &c); !r.accepted) return r;
    // A check box flips before Click is dispatched, so the handler reads the new state. A button
    // only dispatches, and any other kind is refused with no event.
    if (c.kind == ControlKind::CheckBox) {
        impl_->change(win, ctl, Property::Checked, [](ControlState& s) { s.checked = !s.checked; });
    } else if (c.kind != ControlKind::Button) {
        return InputResult::Refused(ctl + " is not a button");
    }
    impl_->dispatch(win, ctl, EventKind::Click);
    return {};
}

InputResult Ui::typeText(const std::string& win, const std::string& ctl, std::string text) {
    ControlState c;
    if (InputResult r = impl_->acceptInput(win, ctl, &c); !r.accepted) return r;
    if (c.kind != ControlKind::Edit) return InputResult::Refused(ctl + " is not an edit box");
    // Only the text changes; no event is dispatched for typing.
    impl_->change(win, ctl, Property::Text, [&](ControlState& s) { s.text = std::move(text); });
    return {};
}

InputResult Ui::check(const std::string& win, const std::string& ctl, bool on) {
    ControlState c;
    if (InputResult r = impl_->acceptInput(win, ctl, &c); !r.accepted) return r;
    if (c.kind != ControlKind::CheckBox) return InputResult::Refused(ctl + " is not a check box");
    // Click is dispatched even when on equals the current state.
    impl_->change(win, ctl, Property::Checked, [&](ControlState& s) { s.checked = on; });
    impl_->dispatch(win, ctl, EventKind::Click);
    return {};
}

InputResult Ui::select(const std::string& win, const std::string& ctl, int index) {
    ControlState c;
    if (InputResult r = impl_->acceptInput(win, ctl, &c); !r.accepted) return r;
    // Controls with items are tried before tabs. Both store the index in selection, but they
    // report different properties and events.
    if (c.hasItems()) {
        if (index < 0 || index >= static_cast<int>(c.items.size())) {
            return InputResult::Refused("no entry " + std::to_string(index) + " in " + ctl);
        }
        impl_->change(win, ctl, Property::Selection, [&](ControlState& s) { s.selection = index; });
        impl_->dispatch(win, ctl, EventKind::SelectionChanged);
        return {};
    }
    if (c.kind == ControlKind::Tab) {
        if (index < 0 || index >= static_cast<int>(c.pages.size())) {
            return InputResult::Refused("no page " + std::to_string(index) + " in " + ctl);
        }
        impl_->change(win, ctl, Property::Page, [&](ControlState& s) { s.selection = index; });
        impl_->dispatch(win, ctl, EventKind::PageChanged);
        return {};
    }
    return InputResult::Refused(ctl + " has no entries to select");
}

// Only one popup is tracked: a new one replaces poppedWin and poppedHeading. poppedDuringPress
// lets rightButton skip a menu a handler already popped during the same press.
void Ui::Impl::popupMenu(const std::string& win, const std::string& heading) {
    const MenuDef* menu = model.menu(win, heading);
    if (!menu || !model.exists(win)) {
        std::fprintf(stderr, "corvale: no menu %s in window %s\n", heading.c_str(), win.c_str());
        return;
    }
    poppedWin = win;
    poppedHeading = heading;
    poppedDuringPress.push_back(heading);
    toFrontend([&](Frontend& fe) { fe.popupMenu(win, *menu); });
}

void Ui::popupMenu(const std::string& win, const std::string& heading) {
    impl_->runOnWindowThread([&] { impl_->popupMenu(win, heading); });
}

InputResult Ui::rightButton(const std::string& win, const std::string& ctl, bool released) {
    if (InputResult r = impl_->acceptInput(win, ctl, nullptr); !r.accepted) return r;
    // Cleared before dispatch, so the list holds only what this press's handler pops.
    impl_->poppedDuringPress.clear();
    impl_->dispatch(win, ctl, released ? EventKind::RightUp : EventKind::RightDown);
    // def is non-null here: acceptInput found the window, and create only makes windows that have
    // a definition.
    const WindowDef* def = impl_->model.definition(win);
    for (const MenuDef& menu : def->menus) {
        // A menu pops only for its owning control and on the matching edge, press or release.
        if (menu.owner != ctl || menu.onRelease != released) continue;
        const auto& popped = impl_->poppedDuringPress;
        if (std::find(popped.begin(), popped.end(), menu.heading) != popped.end()) continue;
        impl_->popupMenu(win, menu.heading);
    }
    return {};
}

std::string Ui::poppedMenu() const { return impl_->poppedHeading; }

InputResult Ui::chooseMenuItem(const std::string& heading, const std::string& item) {
    // Refused unless heading is the menu currently up. Popup state is cleared before the handler
    // runs, so the handler may pop another menu.
    if (impl_->poppedHeading.empty() || impl_->poppedHeading != heading) {
        return InputResult::Refused("menu " + heading + " is not up");
    }
    std::string win = impl_->poppedWin;
    impl_->poppedWin.clear();
    impl_->poppedHeading.clear();
    if (item.empty()) return {};  // dismissed
    const MenuDef* menu = impl_->model.menu(win, heading);
    // The item is checked against the menu's definition; a listed item with no handler is accepted
    // and does nothing.
    if (!menu || std::find(menu->items.begin(), menu->items.end(), item) == menu->items.end()) {
        return InputResult::Refused("no item " + item + " in menu " + heading);
    }
    impl_->runMenuHandler(win, heading, item);
    return {};
}

void Ui::Impl::runMenuHandler(const std::string& win, const std::string& heading,
                              const std::string& item) {
    // Handlers are keyed by heading and item only, so menus that share a heading in different
    // windows share handlers.
    auto it = menuHandlers.find({heading, item});
    if (it == menuHandlers.end() || !it->second) return;
    Handler handler = it->second;
    runHandler(win, handler, "menu item " + item);
}

InputResult Ui::pressDelete(const std::string& win, const std::string& ctl) {
    ControlState c;
    if (InputResult r = impl_->acceptInput(win, ctl, &c); !r.accepted) return r;
    // Needs a selection; the first menu owned by ctl that names a delete item runs that item's
    // handler directly, with no popup.
    if (c.selection < 0) return InputResult::Refused("nothing is selected in " + ctl);
    const WindowDef* def = impl_->model.definition(win);
    for (const MenuDef& menu : def->menus) {
        if (menu.owner != ctl || menu.deleteKeyItem.empty()) continue;
        impl_->runMenuHandler(win, menu.heading, menu.deleteKeyItem);
        return {};
    }
    return InputResult::Refused("the Delete key does nothing on " + ctl);
}

// Skips acceptInput, so a timer ticks in a disabled or blocked window. An interval of 0 is
// accepted but leaves *fired false.
InputResult Ui::tick(const std::string& win, const std::string& timer, bool* fired) {
    if (fired) *fired = false;
    std::optional<ControlState> c = impl_->model.control(win, timer);
    if (!c) return InputResult::Refused("no timer " + timer + " in window " + win);
    if (c->kind != ControlKind::Timer) return InputResult::Refused(timer + " is not a timer");
    if (c->interval == 0) return {};
    if (fired) *fired = true;
    impl_->dispatch(win, timer, EventKind::Tick);
    return {};
}

InputResult Ui::close(const std::string& win, bool* closed) {
    if (closed) *closed = false;
    if (!impl_->model.exists(win)) return InputResult::Refused("no window " + win);
    if (impl_->blocked(win)) {
        return InputResult::Refused("window " + win + " is blocked by a modal window");
    }
    auto query = impl_->mayClose.find(win);
    // When mayClose says no, the call is accepted but the window stays and *closed remains false.
    if (query != impl_->mayClose.end() && query->second && !query->second()) return {};
    impl_->destroyWindow(win);
    // *closed reports whether the window is really gone after destroyWindow ran.
    if (closed) *closed = !impl_->model.exists(win);
    return {};
}

void Ui::quit() {
    impl_->runOnWindowThread([&] {
        // With the start window gone, nothing is left to destroy, so quitting is set directly.
        if (impl_->model.exists(impl_->startWindow)) {
            impl_->destroyWindow(impl_->startWindow);
        } else {
            impl_->setQuitting();
        }
    });
}

}  // namespace corvale::gui
