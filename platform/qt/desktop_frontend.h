#pragma once
// The Qt front end: mirrors the window model into real widgets on the window thread (the
// thread that constructs it, which owns the QApplication), runs the window thread's loops on
// Qt's event loop, and shows boxes, dialogs and pop-up menus.
//
// Threads: construct, destroy and call the window-thread members on the window thread. post,
// wake, controlChanged, boxClosed and the desktop services may be called from any thread.

#include <QObject>
#include <QPointer>
#include <QThread>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/frontend.h"
#include "platform/qt/change_queue.h"
#include "platform/qt/html_view.h"
#include "platform/qt/window_view.h"

class QMenu;
class QTimer;

namespace corvale::qt {

class DesktopFrontend final : public gui::Frontend {
public:
    // cookieEngine: see RunOptions; may be nullptr.
    DesktopFrontend(gui::Ui& ui, net::RequestEngine* cookieEngine);
    ~DesktopFrontend() override;
    DesktopFrontend(const DesktopFrontend&) = delete;
    DesktopFrontend& operator=(const DesktopFrontend&) = delete;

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

    // --- What is on screen (window thread), for the tour script and the tests ---
    WindowView* window(const std::string& win) const;  // nullptr when not created
    QWidget* controlWidget(const std::string& win, const std::string& ctl) const;
    QMenu* poppedMenu() const;   // the pop-up menu that is up, nullptr when none
    QWidget* box(int id) const;  // an open message box or dialog, nullptr when none
    std::vector<int> openBoxes() const;

private:
    bool onWindowThread() const { return QThread::currentThread() == windowThread_; }
    void drainChanges();
    // Hides a widget whose window, box or menu is over and deletes it once the window thread is
    // back in its outermost loop, never while one of its own signals may still be on the stack.
    void retire(QObject* object);
    void buryRetired();
    // Shows a box or dialog: blocking the windows beneath when the Ui says so, otherwise beside
    // them and usable while a modal window is up.
    void showBox(int box, QWidget* dialog);
    void answerFiles(int box, const QStringList& chosen);

    gui::Ui& ui_;
    QThread* const windowThread_;
    QObject context_;  // lives on the window thread: posted tasks run in its name
    ChangeQueue changes_;
    BrowserHost browsers_;  // destroyed after the views that use it
    std::map<std::string, std::unique_ptr<WindowView>> windows_;
    std::map<int, QPointer<QWidget>> boxes_;
    QPointer<QMenu> menu_;
    std::vector<QPointer<QObject>> retired_;
    QTimer* pumpTimer_;
    int loopDepth_ = 0;
    int pumpingLoops_ = 0;
    bool draining_ = false;
};

}  // namespace corvale::qt
