#pragma once
// The seam between the window model and what shows it: a front end runs the window thread's
// event loop, mirrors the model on screen, shows boxes, dialogs and menus, and provides the
// desktop services. The Qt front end shows real windows; the headless front end speaks the
// driver protocol on stdin/stdout.
//
// The Ui calls a front end; the front end calls back into the Ui only through the Ui's input
// members (click, select, answerMessageBox, ...) and the model's reads, and only on the window
// thread (reads are safe anywhere).

#include <functional>
#include <string>

#include "platform/gui/definition.h"
#include "platform/gui/ui.h"

namespace corvale::gui {

// Why the window thread is running a (possibly nested) event loop.
enum class LoopKind {
    Main,     // the program's main loop, until the start window is destroyed
    UserWait, // a modal window, message box or dialog waits for the user
    Pumping,  // a handler waits for its own work to finish (waitPumping); it counts as running
};

// What changed in a control; the new value is read from the model.
enum class Property {
    Text,
    Items,
    Selection,
    Page,
    Enabled,
    ReadOnly,
    Visible,
    Checked,
    Interval,
    Progress,
    Url,
};

struct MessageBoxRequest {
    std::string text;     // GBK
    std::string caption;  // GBK
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
};

class Frontend {
public:
    virtual ~Frontend() = default;

    // --- The window thread ---

    // Window thread, possibly nested. Runs posted tasks, user input and timer ticks until done()
    // holds. done() is checked before the loop waits and after every unit of work; a Pumping
    // loop also checks it at least every few milliseconds, since its condition is usually changed
    // by another thread.
    virtual void runLoop(const std::function<bool()>& done, LoopKind kind) = 0;
    // Any thread: queues task to run on the window thread, after the tasks posted before it.
    virtual void post(std::function<void()> task) = 0;
    // Any thread: makes a waiting loop check its condition now.
    virtual void wake() = 0;

    // --- Model changes ---

    // Window thread: a window was created (its controls hold the definition's values), shown,
    // hidden or destroyed.
    virtual void windowCreated(const std::string& win) = 0;
    virtual void windowShown(const std::string& win) = 0;
    virtual void windowHidden(const std::string& win) = 0;
    virtual void windowDestroyed(const std::string& win) = 0;
    // Any thread, right after the change, in the order the changes were made by that thread.
    // Read the current value from the model (Ui::model()); never call back into the Ui here.
    virtual void controlChanged(const std::string& win, const std::string& ctl,
                                Property what) = 0;

    // --- Boxes, dialogs and menus ---

    // Window thread: show a box or dialog. The answer comes back through the Ui's
    // answerMessageBox / answerFileDialog / answerFolderDialog with the same box number.
    virtual void openMessageBox(int box, const MessageBoxRequest& request) = 0;
    virtual void openFileDialog(int box, const FileDialogOptions& options) = 0;
    virtual void openFolderDialog(int box, const std::string& title) = 0;
    // Any thread: the box is over (answered, or abandoned because the program is ending);
    // remove it from the screen if still shown.
    virtual void boxClosed(int box) = 0;
    // Window thread: pop up the menu at the cursor; the choice comes back through
    // Ui::chooseMenuItem (an empty item when dismissed).
    virtual void popupMenu(const std::string& win, const MenuDef& menu) = 0;

    // --- Desktop services (any thread) ---

    virtual void openTarget(const std::string& target, const std::string& verb) = 0;  // GBK
    virtual void setClipboard(const std::string& text) = 0;                           // GBK
    virtual void spawn(const std::string& path, const std::string& commandLine) = 0;  // GBK

    // Any thread: the process ends right after this returns, with code. Flush what must be seen.
    virtual void processExiting(int code) = 0;
};

}  // namespace corvale::gui
