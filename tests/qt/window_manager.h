#pragma once
// A window manager (openbox) on the tests' private X server, for the tests where focus, the
// keyboard or the stacking of windows matter, and the tools that act through the X server as a
// member's mouse and keyboard do (xdotool) or read what the window manager shows (xprop).

#include <sys/types.h>

#include <QStringList>
#include <QWidget>
#include <vector>

#include "desktop_program.h"

namespace corvale::qt::testing {

class WindowManager {
public:
    // Starts openbox on $DISPLAY and waits until it manages the screen. Start it before the
    // application: Qt reads what the window manager supports when it connects.
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool running() const { return running_; }

private:
    pid_t pid_ = -1;
    bool running_ = false;
};

// Runs a tool to its end while the window thread goes on (the window manager may wait for the
// program, as when it hands a window the focus). True when it ended with 0 in time; its output.
bool RunTool(DesktopProgram& program, const QString& tool, const QStringList& arguments,
             QByteArray* output = nullptr);

// xdotool with arguments, e.g. {"key", "shift+F10"}.
bool Xdotool(DesktopProgram& program, const QStringList& arguments);

// Makes widget's window the active one, through the window manager.
bool Activate(DesktopProgram& program, QWidget* widget);
// Clicks widget with the real mouse at a point of it (its centre by default).
bool ClickWithMouse(DesktopProgram& program, QWidget* widget, QPoint at = QPoint(-1, -1));
bool ActivateAndClick(DesktopProgram& program, QWidget* widget, QPoint at = QPoint(-1, -1));

// The managed windows, bottom to top, as the window manager stacks them.
std::vector<WId> StackingOrder(DesktopProgram& program);

}  // namespace corvale::qt::testing
