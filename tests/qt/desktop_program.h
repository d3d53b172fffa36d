#pragma once
// A program on the window model shown by the desktop front end, for the tests: the test's steps
// run on the window thread (this thread) once the start window is on screen, and input reaches
// the widgets through the window system, as a member's does.

#include <QPoint>
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/definition.h"
#include "platform/gui/ui.h"
#include "platform/qt/desktop_frontend.h"

namespace corvale::qt::testing {

using namespace std::chrono_literals;

gui::ControlDef Control(std::string name, gui::ControlKind kind, gui::Rect rect,
                        std::string text = "");
gui::ControlDef OnPage(gui::ControlDef control, std::string tab, int page);

// One step of a program run by steps: once ready() holds (at once when empty), act() runs.
struct Step {
    std::string what;  // names the step in a failure
    std::function<bool()> ready;
    std::function<void()> act;
    std::chrono::milliseconds limit = 20s;  // for ready() to come true
};

class DesktopProgram {
public:
    explicit DesktopProgram(std::vector<gui::WindowDef> windows,
                            net::RequestEngine* cookieEngine = nullptr);
    ~DesktopProgram();

    // Shows start, runs steps on the window thread once it is on screen, then ends the program.
    void run(const std::string& start, const std::function<void()>& steps);
    // Runs the program from start, taking the steps from a timer, so they go on inside whatever
    // loop the window thread is in (a modal window's, a handler's wait for its request), as a
    // member's input would. A step that is not ready in time fails the test; after the last step,
    // or a failed one, the program ends.
    void runSteps(const std::string& start, std::vector<Step> steps);
    // Processes window events until done() holds or limit has passed; returns done().
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s);
    // Lets the window thread run for a while (for things that must not happen).
    void pumpFor(std::chrono::milliseconds span);

    template <class W = QWidget>
    W* widget(const std::string& win, const std::string& ctl) {
        return qobject_cast<W*>(frontend.controlWidget(win, ctl));
    }

    gui::Ui ui;
    DesktopFrontend frontend;
};

// Every control of a window at its design position, and seen exactly when the model means it
// to be: marked visible, inside its window or tab control, and on the tab's current page.
void ExpectLayoutMatchesModel(DesktopProgram& program, const std::string& win);

// Mouse input through the window system at a point of widget (its centre by default).
void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint(-1, -1));
void Press(QWidget* widget, Qt::MouseButton button, QPoint at = QPoint(-1, -1));
void Release(QWidget* widget, Qt::MouseButton button, QPoint at = QPoint(-1, -1));

}  // namespace corvale::qt::testing
