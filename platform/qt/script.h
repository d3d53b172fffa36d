#pragma once
// Commands that steer the real windows from a file, run on the window thread: the demo tour
// (scripts/run.sh without a display) signs in, turns the pages and saves pictures with it. The
// program reads the file named by the environment variable CORVALE_QT_SCRIPT.
//
// One JSON object a line, named as in the driver protocol where the protocol has the command.
// Typing and clicks go through the widgets, as a member's would; choosing an entry or a page is
// the member's choice as the driver's select gives it (the entry already chosen too):
//   {"cmd":"set","win":"login","ctl":"编辑框1","text":"demo"}   types into an edit box
//   {"cmd":"click","win":"login","ctl":"按钮1"}                   clicks a button or check box
//   {"cmd":"select","win":"main","ctl":"选择夹1","index":1}       picks an entry or a tab page
//   {"cmd":"await","win":"login","state":"gone","timeout_ms":20000}
//       waits until the window is "shown" or "gone", or, with "ctl", until that list or combo
//       box has entries ("items"); default time-out 10 s
//   {"cmd":"sleep","ms":1500}                                     lets the program run
//   {"cmd":"shot","win":"main","file":"/tmp/main.png"}            saves a picture of the window
//   {"cmd":"quit"}                                                ends the program
// Blank lines and lines starting with "#" are skipped. A command that fails, or a wait that
// times out, is reported on stderr and the script goes on with the next command.

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/ui.h"

namespace corvale::qt {

class DesktopFrontend;

class ScriptRunner {
public:
    // Reads the commands; nullptr with *error set when the file cannot be read or a line is not
    // a JSON object.
    static std::unique_ptr<ScriptRunner> Load(gui::Ui& ui, DesktopFrontend& frontend,
                                              const std::string& path, std::string* error);
    ScriptRunner(gui::Ui& ui, DesktopFrontend& frontend, std::vector<QJsonObject> commands);

    // Window thread: runs the commands from the event loop, one after another.
    void start();
    bool finished() const { return next_ >= commands_.size(); }

private:
    void step();
    void scheduleStep(int delayMs);
    // A wait: true once it is over (its condition holds, or its time is up).
    bool waitOver(const QJsonObject& command);
    void run(const QJsonObject& command);
    void report(const QJsonObject& command, const std::string& problem) const;

    gui::Ui& ui_;
    DesktopFrontend& frontend_;
    std::vector<QJsonObject> commands_;
    size_t next_ = 0;
    QElapsedTimer waiting_;  // since the current wait began
    bool inWait_ = false;
    QObject context_;  // scheduled steps die with the runner
};

}  // namespace corvale::qt
