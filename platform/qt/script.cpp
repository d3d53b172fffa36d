/*
 * Loads a script of one JSON command per line and steps through it from the Qt event loop with
 * single-shot timers. Load parses every line up front; start schedules step. Step either polls a
 * wait command until waitOver says it is over, or advances next_ and runs one action. Each failure
 * goes through report to stderr and never stops the script.
 */
#include "platform/qt/script.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>

#include "platform/qt/desktop_frontend.h"

namespace corvale::qt {

namespace {
constexpr int kGapMs = 150;  // between commands, so each shows before the next
constexpr int kPollMs = 50;  // how often a wait looks again
// A wait's time-out in milliseconds when the command gives no "timeout_ms".
constexpr int kDefaultWaitMs = 10000;

// A missing or non-string field yields an empty string, which matches no command name.
std::string Field(const QJsonObject& command, const char* name) {
    return command.value(QLatin1String(name)).toString().toStdString();
}

}  // namespace

std::unique_ptr<ScriptRunner> ScriptRunner::Load(gui::Ui& ui, DesktopFrontend& frontend,
                                                 const std::string& path, std::string* error) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "cannot read the file";
        return nullptr;
    }
    std::vector<QJsonObject> commands;
    int lineNumber = 0;
    while (!file.atEnd()) {
        // Trimmed, so a line of only whitespace counts as blank and indented "#" lines still count
        // as comments.
        QByteArray line = file.readLine().trimmed();
        // Counted before skipping, so an error names the line as it stands in the file, blanks and
        // comments included.
        ++lineNumber;
        if (line.isEmpty() || line.startsWith('#')) continue;
        QJsonDocument document = QJsonDocument::fromJson(line);
        // One bad line refuses the whole file, so nothing runs; a JSON array or number is refused
        // as well.
        if (!document.isObject()) {
            *error = "line " + std::to_string(lineNumber) + " is not a JSON object";
            return nullptr;
        }
        commands.push_back(document.object());
    }
    return std::make_unique<ScriptRunner>(ui, frontend, std::move(commands));
}

ScriptRunner::ScriptRunner(gui::Ui& ui, DesktopFrontend& frontend,
                           std::vector<QJsonObject> commands)
    : ui_(ui), frontend_(frontend), commands_(std::move(commands)) {}

void ScriptRunner::start() { scheduleStep(0); }

void ScriptRunner::scheduleStep(int delayMs) {
    // With context_ as the receiver, pending timers are cancelled when the runner is destroyed, so
    // step never runs on a dead this.
    QTimer::singleShot(delayMs, &context_, [this] { step(); });
}

void ScriptRunner::step() {
    if (finished()) return;
    const QJsonObject command = commands_[next_];
    const std::string name = Field(command, "cmd");
    if (name == "await" || name == "sleep") {
        // The timer starts only when a wait first comes up, and later polls of the same command
        // measure from that start. For example, sleep 1500 polls every 50 ms and moves on at the
        // first poll with at least 1500 ms elapsed.
        if (!inWait_) {
            inWait_ = true;
            waiting_.start();
        }
        if (!waitOver(command)) {
            scheduleStep(kPollMs);
            return;
        }
        // Cleared so the next wait command restarts the timer.
        inWait_ = false;
        ++next_;
        scheduleStep(0);
        return;
    }
    // The next step is due whether or not this command returns soon: a click whose handler
    // opens a modal window returns only when that window is gone, and the script goes on in it.
    ++next_;
    scheduleStep(kGapMs);
    run(command);
}

bool ScriptRunner::waitOver(const QJsonObject& command) {
    qint64 elapsed = waiting_.elapsed();
    // A sleep without "ms" reads as 0, so it ends at its first poll.
    if (Field(command, "cmd") == "sleep") return elapsed >= command.value("ms").toInt();
    const std::string win = Field(command, "win");
    const std::string state = Field(command, "state");
    bool holds = false;
    if (state == "shown") {
        holds = ui_.isVisible(win);
    } else if (state == "gone") {
        holds = !ui_.exists(win);
    } else if (state == "items") {
        holds = ui_.itemCount(win, Field(command, "ctl")) > 0;
    } else {
        // An unknown state ends the wait at once, with a report, so a mistyped state cannot hold
        // the script.
        report(command, "unknown state");
        return true;
    }
    if (holds) return true;
    // Checked only after the condition, so a condition that holds at the deadline still counts as
    // met.
    if (elapsed >= command.value("timeout_ms").toInt(kDefaultWaitMs)) {
        report(command, "timed out");
        return true;
    }
    return false;
}

void ScriptRunner::run(const QJsonObject& command) {
    const std::string name = Field(command, "cmd");
    const std::string win = Field(command, "win");
    const std::string ctl = Field(command, "ctl");
    if (name == "quit") {
        ui_.quit();
        return;
    }
    if (name == "shot") {
        WindowView* view = frontend_.window(win);
        const std::string file = Field(command, "file");
        // A missing window and a failed PNG write give the same report.
        if (!view || !view->grab().save(QString::fromStdString(file), "PNG")) {
            report(command, "no picture saved");
        }
        return;
    }
    if (name == "select") {
        // As a click on the entry or the tab: the event fires even for the entry already chosen.
        gui::InputResult result = ui_.select(win, ctl, command.value("index").toInt(-1));
        if (!result.accepted) report(command, result.reason);
        return;
    }
    // Set and click need the control's live widget. An unknown command is reported as such only
    // when win and ctl name a control on screen; otherwise the report is "no such control on
    // screen".
    QWidget* widget = frontend_.controlWidget(win, ctl);
    if (!widget) {
        report(command, "no such control on screen");
    } else if (name == "set") {
        QString text = command.value("text").toString();
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            line->setText(text);
        } else if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
            box->setPlainText(text);
        } else {
            report(command, "not an edit box");
        }
    } else if (name == "click") {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // The program's handler runs inside this call, which is why step schedules the next
            // command before calling run.
            button->click();
        } else {
            report(command, "not a button");
        }
    } else {
        report(command, "unknown command");
    }
}

void ScriptRunner::report(const QJsonObject& command, const std::string& problem) const {
    // The command is echoed in compact JSON so the report shows which line failed.
    QByteArray line = QJsonDocument(command).toJson(QJsonDocument::Compact);
    std::fprintf(stderr, "corvale: script: %s: %s\n", line.constData(), problem.c_str());
}

}  // namespace corvale::qt
