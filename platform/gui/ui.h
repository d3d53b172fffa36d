#pragma once
// The window model as the operations see it: named windows and controls, events bound to
// handlers, message boxes and dialogs, desktop services, and the threads of the program.
//
// Thread contract:
// - Property reads and writes (text, items, selection, enabled, ...) are safe from any thread.
//   Each call is applied whole; calls made by one thread become visible in the order made.
// - Window lifecycle calls (create, show, hide, destroy) may come from any thread; they are
//   carried out on the window thread, and the window's events (created, destroyed) run there.
// - Event handlers always run on the window thread.
// - messageBox / openFiles / browseFolder may be called from any thread. On the window thread
//   they run a nested event loop; on a worker they block only that worker.
// - showModal runs on the window thread and returns when the window has been destroyed. Called
//   from a worker, it is carried out on the window thread and the worker waits for it.
// - Lifecycle calls from a worker wait until the window thread has carried them out (like a
//   sent window message); once the program is ending they return without effect.
// - When the program ends (start window destroyed) while a modal window, box or dialog is open,
//   their loops end: a box gives Cancel, a dialog gives its cancelled result.
// - Without a front end attached (model tests), lifecycle calls run on the calling thread and
//   boxes and dialogs count as cancelled at once.
//
// All texts are GBK bytes. Window and control names are the UTF-8 names of the definitions.
// Naming a control that does not exist reads as empty and writes nothing (reported once on
// stderr when the window does not define it). For list and combo boxes text() is the selected
// entry's text and setText does not apply.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/definition.h"

namespace corvale::gui {

struct Item {
    std::string text;  // GBK
    int data = 0;
    bool operator==(const Item&) const = default;
};

enum class EventKind {
    Created,           // window created (ctl empty)
    Destroyed,         // window destroyed (ctl empty)
    Click,             // button, check box
    SelectionChanged,  // list box, combo box: selected by the user
    PageChanged,       // tab control: page changed by the user
    RightDown,         // list box: right button pressed
    RightUp,           // list box: right button released
    Tick,              // timer
};

enum class MsgButtons { Ok, YesNo };
enum class MsgIcon { None, Question, Information, Warning, Error };
enum class Answer { Ok, Yes, No, Cancel };

struct FileDialogOptions {
    std::string title;        // GBK
    std::string filter;       // GBK display text of the one filter entry
    std::string initialDir;   // GBK local path, empty = default
    bool multiSelect = false;
};

using Handler = std::function<void()>;
using CloseQuery = std::function<bool()>;  // false keeps the window open

// Outcome of user input that a front end hands to the Ui: accepted, or refused with a short
// English reason (a disabled control, a window blocked by a modal window, a wrong name, ...).
struct InputResult {
    bool accepted = true;
    std::string reason;
    static InputResult Refused(std::string why) { return {false, std::move(why)}; }
};

class Frontend;
class WindowModel;

class Ui {
public:
    explicit Ui(std::vector<WindowDef> definitions);
    ~Ui();
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    // The front end that shows the model and runs the window thread. Attach before run().
    // Tasks posted before attach run once the loop starts.
    void attach(Frontend& frontend);
    // After run() has returned: no further calls reach the front end (it may be destroyed).
    void detach();
    // Creates the start window and runs the window thread until the start window is destroyed
    // or exitProcess is called. Returns the exit code.
    int run(const std::string& startWindow);

    // --- Event binding (before run) ---
    void on(const std::string& win, const std::string& ctl, EventKind kind, Handler handler);
    void onMayClose(const std::string& win, CloseQuery query);
    void onMenu(const std::string& heading, const std::string& item, Handler handler);
    // Right button on a control pops up the menus whose definition names that control and that
    // button edge, after the control's RightDown/RightUp handler; a handler may also pop one up
    // itself (window thread). Either way a menu pops up once per press.
    void popupMenu(const std::string& win, const std::string& heading);

    // --- Windows ---
    void create(const std::string& win);      // no-op if it exists
    void show(const std::string& win);        // creates if needed, then visible
    void hide(const std::string& win);
    void showModal(const std::string& win);   // window thread; returns after destroy
    void destroy(const std::string& win);     // fires Destroyed; no-op if absent
    bool exists(const std::string& win) const;
    bool isVisible(const std::string& win) const;

    // --- Control properties ---
    std::string text(const std::string& win, const std::string& ctl) const;
    void setText(const std::string& win, const std::string& ctl, std::string text);
    void appendText(const std::string& win, const std::string& ctl, std::string_view text);

    bool enabled(const std::string& win, const std::string& ctl) const;
    void setEnabled(const std::string& win, const std::string& ctl, bool on);
    bool readOnly(const std::string& win, const std::string& ctl) const;
    void setReadOnly(const std::string& win, const std::string& ctl, bool on);
    bool visible(const std::string& win, const std::string& ctl) const;
    void setVisible(const std::string& win, const std::string& ctl, bool on);
    bool checked(const std::string& win, const std::string& ctl) const;
    void setChecked(const std::string& win, const std::string& ctl, bool on);  // no event

    std::vector<Item> items(const std::string& win, const std::string& ctl) const;
    int itemCount(const std::string& win, const std::string& ctl) const;
    void addItem(const std::string& win, const std::string& ctl, std::string text, int data = 0);
    void removeItem(const std::string& win, const std::string& ctl, int index);  // shifts selection
    void clearItems(const std::string& win, const std::string& ctl);  // selection -1
    // Replaces all entries and the selection in one step, so no reader sees a half-filled list.
    void setItems(const std::string& win, const std::string& ctl, std::vector<Item> items,
                  int selection = -1);
    int selection(const std::string& win, const std::string& ctl) const;  // -1 none
    void setSelection(const std::string& win, const std::string& ctl, int index);  // no event
    int selectedData(const std::string& win, const std::string& ctl) const;  // -1 none
    std::string selectedText(const std::string& win, const std::string& ctl) const;  // "" none

    int currentPage(const std::string& win, const std::string& tab) const;
    void setCurrentPage(const std::string& win, const std::string& tab, int page);  // no event

    int interval(const std::string& win, const std::string& timer) const;
    void setInterval(const std::string& win, const std::string& timer, int ms);
    int progress(const std::string& win, const std::string& bar) const;
    void setProgress(const std::string& win, const std::string& bar, int position);
    std::string url(const std::string& win, const std::string& view) const;
    void setUrl(const std::string& win, const std::string& view, std::string url);

    // --- Messages and dialogs (any thread) ---
    // Each box belongs to the window that asked: the window whose event (or menu item) is being
    // handled, or that started the worker asking, when it is still shown; otherwise the newest
    // window shown. boxOwner tells front ends which window that is ("" when none is shown).
    Answer messageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                      MsgIcon icon = MsgIcon::None);
    std::vector<std::string> openFiles(const FileDialogOptions& options);  // empty = cancelled
    std::string browseFolder(const std::string& title);                  // empty = cancelled
    std::string boxOwner(int box) const;  // "" when the box is not open or has no owner

    // --- Desktop services (any thread) ---
    void openTarget(const std::string& target, const std::string& verb);  // "open" / "explore"
    void setClipboard(const std::string& text);
    void spawn(const std::string& path, const std::string& commandLine);

    // --- Threads ---
    bool onWindowThread() const;
    // Runs task on the window thread, soon, after the tasks posted before it; dropped once
    // run() has returned.
    void post(Handler task);
    // On the window thread: processes window events until done() holds. Elsewhere: waits.
    void waitPumping(const std::function<bool()>& done);
    void startWorker(Handler work);  // a real thread, tracked for `wait` and orderly exit
    int runningWorkers() const;
    // Counted work outside workers (transfers in flight); the driver's `wait` sees it.
    void beginActivity();
    void endActivity();
    int runningActivities() const;
    // Any thread: makes waitPumping (and the front end's loop) check its condition now.
    void wake();
    // Waits until no worker runs, at most timeout. True when none runs. For an orderly exit:
    // call it after run() and before destroying what workers use. The destructor waits up to
    // two seconds itself and then ends the process at once (with run()'s code) if workers still
    // run, rather than free state they may still touch.
    bool waitForWorkers(std::chrono::milliseconds timeout);

    // Ends the process at once with the code (after telling the front end).
    [[noreturn]] void exitProcess(int code);

    WindowModel& model();
    const WindowModel& model() const;

    // --- Input from the front end (window thread) ---
    // What a person does at the desktop, applied to the model and dispatched to the handlers.
    // Each refuses input to a missing or disabled control and to a window blocked by a modal
    // window or by a box opened on the window thread; each returns after its handler returned.
    bool blocked(const std::string& win) const;
    InputResult click(const std::string& win, const std::string& ctl);  // button, check box
    InputResult typeText(const std::string& win, const std::string& ctl, std::string text);
    InputResult check(const std::string& win, const std::string& ctl, bool on);  // fires Click
    // List/combo entry or tab page; fires SelectionChanged / PageChanged.
    InputResult select(const std::string& win, const std::string& ctl, int index);
    // Fires RightDown (released=false) or RightUp, then pops up the menus it owns.
    InputResult rightButton(const std::string& win, const std::string& ctl, bool released);
    // The item chosen from the menu that is up; empty item: dismissed.
    InputResult chooseMenuItem(const std::string& heading, const std::string& item);
    // The Delete key on a list with an entry selected: chooses the item its menu gives that key
    // (MenuDef::deleteKeyItem), as if chosen from the menu. Refused when nothing is selected or
    // no menu of the list has such an item.
    InputResult pressDelete(const std::string& win, const std::string& ctl);
    std::string poppedMenu() const;  // heading of the menu that is up, "" none
    // One tick of a timer; *fired tells whether it ticked (interval not 0). Timers tick under a
    // modal window too.
    InputResult tick(const std::string& win, const std::string& timer, bool* fired);
    // The close box: may-close query, then destroy. *closed tells whether it was destroyed.
    InputResult close(const std::string& win, bool* closed);
    InputResult answerMessageBox(int box, Answer answer);
    InputResult answerFileDialog(int box, std::vector<std::string> files);  // empty: cancel
    InputResult answerFolderDialog(int box, std::string folder);            // empty: cancel
    // Ends the program as destroying the start window does (no may-close query).
    void quit();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvale::gui
