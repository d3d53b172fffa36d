#pragma once
// The headless front end: nothing is drawn; window changes, boxes, dialogs and desktop
// requests become events on the protocol output, and the window thread is an EventLoop.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/frontend.h"
#include "platform/gui/ui.h"
#include "platform/headless/event_loop.h"
#include "platform/headless/protocol_io.h"

namespace corvale::headless {

enum class BoxKind { Message, Files, Folder };

class HeadlessFrontend final : public gui::Frontend {
public:
    // manualTimers: timers tick only on the `tick` command; otherwise in real time.
    HeadlessFrontend(gui::Ui& ui, LineWriter& out, bool manualTimers);

    void runLoop(const std::function<bool()>& done, gui::LoopKind kind) override;
    void post(std::function<void()> task) override;
    void wake() override;

    void windowCreated(const std::string& win) override;
    void windowShown(const std::string& win) override;
    void windowHidden(const std::string& win) override;
    void windowDestroyed(const std::string& win) override;
    void controlChanged(const std::string& win, const std::string& ctl,
                        gui::Property what) override;

    void openMessageBox(int box, const gui::MessageBoxRequest& request) override;
    void openFileDialog(int box, const gui::FileDialogOptions& options) override;
    void openFolderDialog(int box, const std::string& title) override;
    void boxClosed(int box) override;
    void popupMenu(const std::string& win, const gui::MenuDef& menu) override;

    void openTarget(const std::string& target, const std::string& verb) override;
    void setClipboard(const std::string& text) override;
    void spawn(const std::string& path, const std::string& commandLine) override;
    void processExiting(int code) override;

    // Any thread. Boxes and dialogs whose event has gone out and that wait for an answer.
    std::vector<int> pendingBoxes() const;
    std::optional<BoxKind> boxKind(int box) const;
    // Any thread: no worker, no activity, nothing running or queued on the window thread.
    bool idle() const;
    // Runs right before the exit event of exitProcess (to answer what is still open). Set it
    // before the loop runs.
    void setBeforeExit(std::function<void()> hook) { beforeExit_ = std::move(hook); }

private:
    void windowEvent(const std::string& win, const char* state);
    void openBox(int box, BoxKind kind, Json event);

    gui::Ui& ui_;
    LineWriter& out_;
    const bool manualTimers_;
    EventLoop loop_;
    std::function<void()> beforeExit_;
    mutable std::mutex boxesMutex_;
    std::map<int, BoxKind> boxes_;
};

}  // namespace corvale::headless
