/*
 * Implements the window view: the constructor copies the model's snapshot into one entry per
 * control, in window order, and starts the timers at once, while build() makes the widgets only on
 * first need. Tab controls are made first, then the tab order is set and focus changes are tracked
 * to mark the default button. Model changes arrive through apply(), which drops any change already
 * in the snapshot. Member input goes through input(), which is muted while applying_ is set so the
 * view's own updates never come back as input; refused input is undone by resync().
 */
#include "platform/qt/window_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

#include "platform/qt/control_widgets.h"
#include "platform/qt/gbk_text.h"
#include "platform/qt/tab_control.h"

namespace corvale::qt {

// Each control starts with builtAt as its shownSequence, so with builtAt 40 a change numbered 40
// is dropped by apply() and 41 is shown.
WindowView::WindowView(gui::Ui& ui, BrowserHost& browsers, const gui::WindowState& state,
                       std::uint64_t builtAt)
    : QWidget(nullptr, Qt::Window),
      ui_(ui),
      browsers_(browsers),
      name_(state.name),
      serial_(state.serial) {
    setObjectName(QString::fromStdString(state.name));
    setWindowTitle(FromGbk(state.title));
    setFixedSize(state.width, state.height);  // the client area, as designed
    // Without a definition there are no default buttons and Escape does not close the window.
    if (const gui::WindowDef* def = ui.model().definition(state.name)) {
        windowDefaultButton_ = def->defaultButton;
        escapeCloses_ = def->escapeCloses;
        for (const gui::ControlDef& c : def->controls) {
            if (!c.defaultButton.empty()) defaultButtons_[c.name] = c.defaultButton;
        }
    }
    for (const gui::ControlState& c : state.controls) {
        Control& control = controls_[c.name];
        control.shown = c;
        control.shownSequence = builtAt;
        order_.push_back(c.name);
        // A timer with an interval ticks from the creation of its window.
        if (c.kind == gui::ControlKind::Timer) connectTimer(c.name, control);
    }
}

WindowView::~WindowView() {
    // The widgets below go after this object's own members: a focus change their end brings
    // about must not reach showDefaultButton any more.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void WindowView::build() {
    // Called again by every controlWidget(), so it must do nothing once built.
    if (built_) return;
    built_ = true;
    // Widgets being made and filled emit signals; with applying_ set, input() ignores them.
    applying_ = true;
    // Tab controls first: the controls on their pages are placed in them.
    for (const std::string& name : order_) {
        Control& control = controls_.at(name);
        if (control.shown.kind == gui::ControlKind::Tab) addControl(control);
    }
    for (const std::string& name : order_) {
        Control& control = controls_.at(name);
        if (control.shown.kind != gui::ControlKind::Tab) addControl(control);
    }
    orderTabStops();
    // controlOf(nullptr) yields "", so the window's own default button is marked.
    showDefaultButton(nullptr);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { showDefaultButton(now); });
    applying_ = false;
}

void WindowView::addControl(Control& control) {
    const gui::ControlState& state = control.shown;
    // A timer has no widget; its widget stays nullptr.
    if (state.kind == gui::ControlKind::Timer) return;
    QWidget* parent = this;
    if (!state.tab.empty()) {
        auto it = controls_.find(state.tab);
        auto* tab = it == controls_.end() ? nullptr : dynamic_cast<TabControl*>(it->second.widget);
        // A missing tab control or a page index it does not have leaves the widget on the window
        // itself.
        if (tab && tab->page(state.tabPage)) parent = tab->page(state.tabPage);
    }
    control.widget = CreateControlWidget(state, parent, browsers_);
    // A null previous state makes the whole state be shown.
    ShowControlState(control.widget, state, nullptr);
    connectInput(state.name, control);
}

void WindowView::connectTimer(const std::string& ctl, Control& control) {
    control.timer = new QTimer(this);
    control.timer->setTimerType(Qt::PreciseTimer);
    connect(control.timer, &QTimer::timeout, this, [this, ctl] {
        Control& c = controls_.at(ctl);
        // No tick inside its own unfinished tick (a tick that waits for a request pumps events).
        if (retired_ || c.ticking) return;
        c.ticking = true;
        ui_.tick(name_, ctl, nullptr);
        c.ticking = false;
    });
    // An interval of 0 or less leaves the timer stopped; a later change can start it.
    if (control.shown.interval > 0) control.timer->start(control.shown.interval);
}

void WindowView::showState(Control& control, const gui::ControlState& state, bool first,
                           bool addressSet) {
    if (control.timer) {
        // start() restarts the countdown, so an unchanged interval is left alone; otherwise every
        // change would postpone the next tick.
        if (first || control.shown.interval != state.interval) {
            if (state.interval > 0) {
                control.timer->start(state.interval);
            } else {
                control.timer->stop();
            }
        }
    } else if (control.widget) {
        applying_ = true;
        ShowControlState(control.widget, state, first ? nullptr : &control.shown, addressSet);
        applying_ = false;
    }
    // Recorded even before the widget exists, so addControl() later shows the latest state.
    control.shown = state;
}

void WindowView::apply(const ControlChange& change) {
    if (retired_) return;
    auto it = controls_.find(change.state.name);
    // Only a sequence above the last one shown counts; equal or older changes are stale.
    if (it == controls_.end() || change.sequence <= it->second.shownSequence) return;
    it->second.shownSequence = change.sequence;
    showState(it->second, change.state, false, change.addressSet);
}

void WindowView::resync(const std::string& ctl) {
    auto it = controls_.find(ctl);
    if (it == controls_.end() || retired_) return;
    std::optional<gui::ControlState> state = ui_.model().control(name_, ctl);
    if (!state) return;
    // Whatever the widget holds now (the member's refused input) is shown over.
    Control& control = it->second;
    if (control.widget) {
        applying_ = true;
        ShowControlState(control.widget, *state, nullptr);
        applying_ = false;
    }
    control.shown = *state;
}

void WindowView::retire() {
    retired_ = true;
    for (auto& [name, control] : controls_) {
        if (control.timer) control.timer->stop();
    }
    hide();
}

QWidget* WindowView::controlWidget(const std::string& ctl) {
    build();
    auto it = controls_.find(ctl);
    return it == controls_.end() ? nullptr : it->second.widget;
}

void WindowView::input(const std::string& ctl, const std::function<gui::InputResult()>& give) {
    // Set during build(), showState() and resync(), so widget signals from the view's own updates
    // are not treated as input.
    if (applying_ || retired_) return;
    gui::InputResult result = give();
    if (!result.accepted) resync(ctl);
}

void WindowView::closeEvent(QCloseEvent* event) {
    // The close box asks the model (may-close query, then destroy); the view goes away when the
    // model destroys the window, never by Qt's own closing.
    event->ignore();
    requestClose();
}

void WindowView::requestClose() {
    if (retired_) return;
    std::string win = name_;
    gui::Ui* ui = &ui_;
    // Posted with this as context: the close runs after the current handler returns, and is
    // dropped if the view is gone first.
    QTimer::singleShot(0, this, [ui, win] { ui->close(win, nullptr); });
}

}  // namespace corvale::qt
