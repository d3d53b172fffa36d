/*
 * Turns driver protocol lines into calls on the Ui and writes one JSON reply per command.
 * acceptLine parses each line on the reader thread and posts either an error reply or execute() to
 * the front end's queue, so replies go out in the order the lines arrived. execute looks the
 * command name up in a table of member handlers. Each handler reads its fields with the throwing
 * field helpers and returns only its extra reply fields; any exception becomes ok:false with its
 * message. `wait` is handed to the WaitMonitor with its prepared reply instead of being answered
 * here.
 */
#include "platform/headless/commands.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>

#include "platform/gui/window_model.h"
#include "text/charset.h"

namespace corvale::headless {

namespace {

// Timeout used by `wait` when the command gives no timeout_ms.
constexpr int kDefaultWaitMs = 10000;

// A command that cannot be carried out; its message is the reply's "error".
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Turns an input the Ui refused into a command error whose text is the Ui's reason.
void Require(const gui::InputResult& result) {
    if (!result.accepted) throw CommandError(result.reason);
}

// Throws when the field is absent; the typed helpers below then check its JSON type.
const Json& Field(const Json& command, const char* name) {
    auto it = command.find(name);
    if (it == command.end()) throw CommandError(std::string("missing ") + name);
    return *it;
}

std::string StringField(const Json& command, const char* name) {
    const Json& value = Field(command, name);
    if (!value.is_string()) throw CommandError(std::string(name) + " must be a string");
    return value.get<std::string>();
}

int IntField(const Json& command, const char* name) {
    const Json& value = Field(command, name);
    if (!value.is_number_integer()) throw CommandError(std::string(name) + " must be an integer");
    return value.get<int>();
}

// Integers are accepted too: 0 is false and any other integer is true, so "value":1 checks a box
// just as true does.
bool BoolField(const Json& command, const char* name) {
    const Json& value = Field(command, name);
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer()) return value.get<int>() != 0;
    throw CommandError(std::string(name) + " must be true or false");
}

// The reply echoes the command's id, whatever its JSON type, so the driver can match replies to
// commands; a command without an id gets a reply without one.
Json ReplyTo(const Json& command) {
    Json reply = Json::object();
    if (command.is_object() && command.contains("id")) reply["id"] = command["id"];
    return reply;
}

// Protocol name of each kind; "unknown" is returned only for a value outside the listed
// enumerators.
const char* KindName(gui::ControlKind kind) {
    switch (kind) {
        case gui::ControlKind::Edit: return "edit";
        case gui::ControlKind::Label: return "label";
        case gui::ControlKind::Button: return "button";
        case gui::ControlKind::CheckBox: return "checkbox";
        case gui::ControlKind::ComboBox: return "combobox";
        case gui::ControlKind::ListBox: return "listbox";
        case gui::ControlKind::Tab: return "tab";
        case gui::ControlKind::Timer: return "timer";
        case gui::ControlKind::HtmlView: return "htmlview";
        case gui::ControlKind::ProgressBar: return "progressbar";
    }
    return "unknown";
}

// Converts each GBK caption for the JSON reply, keeping the page order.
Json Captions(const std::vector<std::string>& gbkCaptions) {
    Json list = Json::array();
    for (const std::string& caption : gbkCaptions) list.push_back(text::ToUtf8Lossy(caption));
    return list;
}

// Fails the command with "no window <win>" when the Ui reports no such window.
void RequireWindow(const gui::Ui& ui, const std::string& win) {
    if (!ui.exists(win)) throw CommandError("no window " + win);
}

// Builds the `get` reply for a control. For lists, combo boxes and tabs the reported text is the
// caption of the current selection, not the stored text: items a and b with selection 1 give "b",
// while selection -1 or one past the end gives "".
Json ControlReply(const gui::ControlState& c) {
    Json reply = Json::object();
    reply["kind"] = KindName(c.kind);
    std::string text = c.text;
    if (c.hasItems()) {
        text = c.selection >= 0 && c.selection < static_cast<int>(c.items.size())
                   ? c.items[c.selection].text
                   : std::string();
    } else if (c.kind == gui::ControlKind::Tab) {
        text = c.selection >= 0 && c.selection < static_cast<int>(c.pages.size())
                   ? c.pages[c.selection]
                   : std::string();
    }
    PutText(reply, "text", text);
    reply["visible"] = c.visible();
    reply["enabled"] = c.enabled;
    reply["readonly"] = c.readOnly;
    // Timers have no place on screen, so their reply carries no rect.
    if (c.kind != gui::ControlKind::Timer) {
        reply["rect"] = {c.rect.left, c.rect.top, c.rect.width, c.rect.height};
    }
    // tabpage is present only for controls placed on a tab control.
    if (!c.tab.empty()) reply["tabpage"] = c.tabPage;
    switch (c.kind) {
        case gui::ControlKind::ListBox:
        case gui::ControlKind::ComboBox: {
            Json items = Json::array();
            for (const gui::Item& item : c.items) {
                // Each entry is the item's text value with its data added beside it.
                Json entry = TextValue(item.text);
                entry["data"] = item.data;
                items.push_back(std::move(entry));
            }
            reply["items"] = std::move(items);
            reply["sel"] = c.selection;
            break;
        }
        case gui::ControlKind::Tab:
            // A tab reports its current page index as page and its page captions as items.
            reply["page"] = c.selection;
            reply["items"] = Captions(c.pages);
            break;
        case gui::ControlKind::Edit: reply["masked"] = c.password; break;
        case gui::ControlKind::CheckBox: reply["checked"] = c.checked; break;
        case gui::ControlKind::ProgressBar: reply["pos"] = c.progress; break;
        case gui::ControlKind::Timer: reply["interval"] = c.interval; break;
        case gui::ControlKind::HtmlView: PutText(reply, "url", c.url); break;
        default: break;
    }
    return reply;
}

Json MenuItems(const gui::MenuDef& menu) {
    Json items = Json::array();
    for (const std::string& item : menu.items) items.push_back(item);
    return items;
}

}  // namespace

CommandProcessor::CommandProcessor(gui::Ui& ui, HeadlessFrontend& frontend, LineWriter& out,
                                   WaitMonitor& waits)
    : ui_(ui), frontend_(frontend), out_(out), waits_(waits) {}

void CommandProcessor::acceptLine(const std::string& line) {
    Json command = Json::parse(line, nullptr, /*allow_exceptions=*/false);
    // Malformed JSON and valid JSON that is not an object, such as an array or a number, get the
    // same error reply.
    if (command.is_discarded() || !command.is_object()) {
        // Answered in turn with the commands before it, though it has no id to carry.
        frontend_.post([this] {
            Json reply = Json::object();
            reply["id"] = nullptr;
            reply["ok"] = false;
            reply["error"] = "not a JSON object";
            out_.write(reply);
        });
        return;
    }
    // The parsed command moves into the task; execute runs it later on the window thread, after
    // every command queued before it.
    frontend_.post([this, command = std::move(command)] { execute(command); });
}

// Quitting goes through the queue, so every command read before input ended runs first.
void CommandProcessor::endOfInput() {
    frontend_.post([this] { ui_.quit(); });
}

void CommandProcessor::execute(const Json& command) {
    using Handler = Json (CommandProcessor::*)(const Json&);
    // Built once, on first use; the keys are the cmd names the driver sends.
    static const std::map<std::string, Handler> handlers = {
        {"windows", &CommandProcessor::windows}, {"get", &CommandProcessor::get},
        {"set", &CommandProcessor::set},         {"check", &CommandProcessor::check},
        {"click", &CommandProcessor::click},     {"select", &CommandProcessor::select},
        {"menu", &CommandProcessor::menu},       {"tick", &CommandProcessor::tick},
        {"close", &CommandProcessor::close},     {"answer", &CommandProcessor::answer},
        {"quit", &CommandProcessor::quit},
    };
    Json reply = ReplyTo(command);
    try {
        std::string name = StringField(command, "cmd");
        // `wait` gets no reply here: the monitor receives the reply already marked ok and sends it
        // later. A negative timeout counts as 0.
        if (name == "wait") {
            int timeout = command.contains("timeout_ms") ? IntField(command, "timeout_ms")
                                                         : kDefaultWaitMs;
            reply["ok"] = true;
            waits_.add(std::move(reply), std::chrono::milliseconds(std::max(0, timeout)));
            return;
        }
        auto handler = handlers.find(name);
        if (handler == handlers.end()) throw CommandError("unknown command " + name);
        // Handlers return only their extra fields, which are copied into the reply after ok is
        // set.
        Json fields = (this->*handler->second)(command);
        reply["ok"] = true;
        for (auto& [key, value] : fields.items()) reply[key] = value;
    } catch (const std::exception& e) {
        // CommandError, or a JSON type error in the command's fields.
        reply["ok"] = false;
        reply["error"] = e.what();
    }
    // Written on every path except `wait`, including after a failure.
    out_.write(reply);
}

Json CommandProcessor::windows(const Json&) {
    Json list = Json::array();
    // Each entry comes from a model snapshot taken in creation order; the windows' controls are
    // left out.
    for (const gui::WindowState& w : ui_.model().windows()) {
        Json entry = Json::object();
        entry["win"] = w.name;
        PutText(entry, "title", w.title);
        entry["visible"] = w.visible;
        entry["modal"] = w.modal;
        // size is a two-element array, [width, height].
        entry["size"] = {w.width, w.height};
        list.push_back(std::move(entry));
    }
    Json reply = Json::object();
    reply["windows"] = std::move(list);
    return reply;
}

Json CommandProcessor::get(const Json& command) {
    std::string win = StringField(command, "win");
    std::string ctl = StringField(command, "ctl");
    RequireWindow(ui_, win);
    // Control names are tried before menu headings, so when a control and a menu share a name the
    // control is reported.
    if (std::optional<gui::ControlState> c = ui_.model().control(win, ctl)) {
        return ControlReply(*c);
    }
    if (const gui::MenuDef* menu = ui_.model().menu(win, ctl)) {
        Json reply = Json::object();
        reply["kind"] = "menu";
        reply["text"] = menu->heading;
        // A menu reports visible only while it is the menu the Ui has popped up.
        reply["visible"] = ui_.poppedMenu() == menu->heading;
        reply["enabled"] = true;
        reply["readonly"] = false;
        reply["items"] = MenuItems(*menu);
        return reply;
    }
    throw CommandError("no control " + ctl + " in window " + win);
}

Json CommandProcessor::set(const Json& command) {
    std::string error;
    std::optional<std::string> text = CommandText(command, &error);
    // When CommandText yields no text, the message it put in error becomes the command's error.
    if (!text) throw CommandError(error);
    // Argument evaluation order is unspecified in C++, so when both win and ctl are missing either
    // error may be the one reported.
    Require(ui_.typeText(StringField(command, "win"), StringField(command, "ctl"),
                         std::move(*text)));
    return Json::object();
}

Json CommandProcessor::check(const Json& command) {
    Require(ui_.check(StringField(command, "win"), StringField(command, "ctl"),
                      BoolField(command, "value")));
    return Json::object();
}

Json CommandProcessor::click(const Json& command) {
    Require(ui_.click(StringField(command, "win"), StringField(command, "ctl")));
    return Json::object();
}

Json CommandProcessor::select(const Json& command) {
    Require(ui_.select(StringField(command, "win"), StringField(command, "ctl"),
                       IntField(command, "index")));
    return Json::object();
}

// Pops the menu the way a right button would, checks that the menu asked for is the one that came
// up, and only then chooses an item from it.
Json CommandProcessor::menu(const Json& command) {
    std::string win = StringField(command, "win");
    std::string heading = StringField(command, "menu");
    RequireWindow(ui_, win);
    const gui::MenuDef* menu = ui_.model().menu(win, heading);
    if (!menu) throw CommandError("no menu " + heading + " in window " + win);
    // Without ctl the button goes to the control the menu definition names as its owner.
    std::string ctl = command.contains("ctl") ? StringField(command, "ctl") : menu->owner;
    Require(ui_.rightButton(win, ctl, menu->onRelease));
    std::string popped = ui_.poppedMenu();
    if (popped != heading) {
        // A different menu that came up is passed back to chooseMenuItem with an empty item before
        // the command fails.
        if (!popped.empty()) ui_.chooseMenuItem(popped, "");
        throw CommandError("menu " + heading + " does not pop up on " + ctl);
    }
    // An absent item and an explicit null both send an empty item name.
    std::string item = command.contains("item") && !command["item"].is_null()
                           ? StringField(command, "item")
                           : std::string();
    Require(ui_.chooseMenuItem(heading, item));
    Json reply = Json::object();
    // The reply lists the menu's items whatever was chosen.
    reply["items"] = MenuItems(*menu);
    return reply;
}

Json CommandProcessor::tick(const Json& command) {
    std::string win = StringField(command, "win");
    // Checked first so a missing window fails with "no window" before the Ui is asked to tick.
    RequireWindow(ui_, win);
    bool fired = false;
    // fired stays false unless the Ui sets it.
    Require(ui_.tick(win, StringField(command, "ctl"), &fired));
    Json reply = Json::object();
    reply["fired"] = fired;
    return reply;
}

Json CommandProcessor::close(const Json& command) {
    bool closed = false;
    // closed stays false unless the Ui sets it.
    Require(ui_.close(StringField(command, "win"), &closed));
    Json reply = Json::object();
    reply["closed"] = closed;
    return reply;
}

Json CommandProcessor::answer(const Json& command) {
    int box = IntField(command, "box");
    // The box kind was recorded when the box's event was written; it decides which fields this
    // answer needs.
    std::optional<BoxKind> kind = frontend_.boxKind(box);
    if (!kind) throw CommandError("no open box " + std::to_string(box));
    // button is optional: absent gives "", which message boxes reject and file or folder dialogs
    // treat as not cancel.
    std::string button = command.contains("button") ? StringField(command, "button") : "";
    switch (*kind) {
        case BoxKind::Message: {
            static const std::map<std::string, gui::Answer> answers = {
                {"ok", gui::Answer::Ok}, {"yes", gui::Answer::Yes},
                {"no", gui::Answer::No}, {"cancel", gui::Answer::Cancel}};
            auto it = answers.find(button);
            if (it == answers.end()) throw CommandError("button must be ok, yes, no or cancel");
            Require(ui_.answerMessageBox(box, it->second));
            break;
        }
        case BoxKind::Files: {
            // Left empty for the cancel button; an explicit empty files list sends the same empty
            // list.
            std::vector<std::string> files;
            if (command.contains("files")) {
                const Json& list = command["files"];
                if (!list.is_array()) throw CommandError("files must be a list of paths");
                for (const Json& path : list) {
                    if (!path.is_string()) throw CommandError("files must be a list of paths");
                    // Each path must have a GBK form; the first that has none fails the whole
                    // answer and no files are sent.
                    std::optional<std::string> gbk = ToGbk(path.get<std::string>());
                    if (!gbk) throw CommandError("path has no GBK form: " + path.get<std::string>());
                    files.push_back(std::move(*gbk));
                }
            } else if (button != "cancel") {
                throw CommandError("answer a file dialog with files or the cancel button");
            }
            Require(ui_.answerFileDialog(box, std::move(files)));
            break;
        }
        case BoxKind::Folder: {
            // Left empty for the cancel button; otherwise holds the GBK form of the folder given.
            std::string folder;
            if (command.contains("folder")) {
                std::optional<std::string> gbk = ToGbk(StringField(command, "folder"));
                if (!gbk) throw CommandError("folder has no GBK form");
                folder = std::move(*gbk);
            } else if (button != "cancel") {
                throw CommandError("answer a folder dialog with folder or the cancel button");
            }
            Require(ui_.answerFolderDialog(box, std::move(folder)));
            break;
        }
    }
    return Json::object();
}

Json CommandProcessor::quit(const Json&) {
    ui_.quit();
    return Json::object();
}

}  // namespace corvale::headless
