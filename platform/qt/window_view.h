#pragma once
// One window of the model on screen: a top-level widget with the window's design size as its
// client area and every control at its design position. Controls placed outside the window (or
// outside their tab control) lie beyond its edges and are not seen; controls marked invisible
// are hidden. The view shows the model and hands what the member does to the Ui's input
// members, which write it into the model before the event is dispatched. Window thread only.
//
// The controls' widgets are made when the window is first shown (or a widget is asked for): a
// window made hidden, as the main window is behind the login window, costs its timers only
// until then.

#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/ui.h"
#include "platform/gui/window_model.h"
#include "platform/qt/change_queue.h"

class QPushButton;
class QTimer;

namespace corvale::qt {

class BrowserHost;

class WindowView : public QWidget {
public:
    // state: the window as the model holds it; builtAt: the change-queue sequence of that
    // snapshot (changes read before it are already in it).
    WindowView(gui::Ui& ui, BrowserHost& browsers, const gui::WindowState& state,
               std::uint64_t builtAt);
    ~WindowView() override;

    const std::string& name() const { return name_; }
    std::uint64_t serial() const { return serial_; }
    // A change of a control: shown unless the view was built from a later snapshot.
    void apply(const ControlChange& change);
    // Shows the control as the model holds it now (after the Ui refused the member's input).
    void resync(const std::string& ctl);
    // The model destroyed the window: the view is hidden, its timers stop and input is ignored.
    void retire();
    bool retired() const { return retired_; }

    // Makes the controls' widgets, showing the model's state as the view holds it, unless made.
    void build();
    // The widget of a control (made if not yet); nullptr for timers and unknown names.
    QWidget* controlWidget(const std::string& ctl);
    // Where a pop-up menu opened from the keyboard goes (global coordinates): set while the
    // Menu key or Shift+F10 on a list raises the list's menus, empty otherwise (menus opened by
    // the mouse go to the cursor).
    std::optional<QPoint> keyboardMenuAnchor() const { return menuAnchor_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Enter presses the default button of the control that has the focus; Escape closes a
    // window whose definition says so.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Control {
        gui::ControlState shown;    // what the widget shows
        QWidget* widget = nullptr;  // nullptr for timers
        QTimer* timer = nullptr;
        bool ticking = false;
        std::uint64_t shownSequence = 0;
    };

    void addControl(Control& control);
    void connectInput(const std::string& ctl, Control& control);
    void connectListKeys(const std::string& ctl, Control& control);
    // Tab moves through the controls as they are seen: row by row, each row from the left; the
    // controls on a tab page follow the tab bar.
    void orderTabStops();
    // The control whose widget is or holds widget; "" when none.
    std::string controlOf(const QWidget* widget) const;
    QPushButton* defaultButtonFor(const QWidget* focus) const;
    void showDefaultButton(const QWidget* focus);
    // The close box's way: the Ui asks the window's may-close query, then destroys it.
    void requestClose();
    void connectTimer(const std::string& ctl, Control& control);
    void showState(Control& control, const gui::ControlState& state, bool first,
                   bool addressSet = false);
    // Runs the member's input unless the view is showing a change or is retired; when the Ui
    // refuses it, the control shows the model's state again.
    void input(const std::string& ctl, const std::function<gui::InputResult()>& give);

    gui::Ui& ui_;
    BrowserHost& browsers_;
    const std::string name_;
    const std::uint64_t serial_;
    std::map<std::string, Control> controls_;
    std::vector<std::string> order_;  // the controls in the window's order
    std::map<std::string, std::string> defaultButtons_;  // control -> its Enter button
    std::string windowDefaultButton_;
    bool escapeCloses_ = false;
    std::optional<QPoint> menuAnchor_;
    bool built_ = false;
    bool applying_ = false;
    bool retired_ = false;
};

}  // namespace corvale::qt
