#include "platform/qt/desktop_frontend.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "platform/desktop/process.h"
#include "platform/qt/gbk_text.h"
#include "text/charset.h"

namespace corvale::qt {

namespace {
// A Pumping loop's condition is changed by other threads, which may not wake us.
constexpr int kPumpingPollMs = 5;
// Pop-up menus open with their top-left corner this far right of and below the cursor.
constexpr int kMenuOffset = 3;

void RunGuarded(const std::function<void()>& task) {
    try {
        task();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvale: window-thread task failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "corvale: window-thread task failed\n");
    }
}

void CenterOnScreen(QWidget* window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    window->move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

}  // namespace

DesktopFrontend::DesktopFrontend(gui::Ui& ui, net::RequestEngine* cookieEngine)
    : ui_(ui),
      windowThread_(QThread::currentThread()),
      browsers_(cookieEngine),
      pumpTimer_(new QTimer(&context_)) {
    // Its ticks only make a waiting Pumping loop look at its condition again.
    pumpTimer_->setInterval(kPumpingPollMs);
}

DesktopFrontend::~DesktopFrontend() {
    // Views hold HTML views: they go before the browser host.
    for (auto& [name, view] : windows_) retired_.push_back(view.release());
    windows_.clear();
    for (auto& [id, dialog] : boxes_) retired_.push_back(dialog.data());
    boxes_.clear();
    retired_.push_back(menu_.data());
    buryRetired();
}

// --- The window thread's loops ---

void DesktopFrontend::runLoop(const std::function<bool()>& done, gui::LoopKind kind) {
    ++loopDepth_;
    if (kind == gui::LoopKind::Pumping && pumpingLoops_++ == 0) pumpTimer_->start();
    QEventLoop loop;
    while (!done()) {
        // Qt's GLib dispatcher hands a nested loop only the events posted after the one being
        // handled: tasks queued before it (a handler's own follow-ups, a worker's changes) would
        // wait for the next post. Sending them here makes every loop run every queued task.
        QCoreApplication::sendPostedEvents();
        if (done()) break;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
        // Back in the outermost loop nothing of a retired widget can be on the stack.
        if (loopDepth_ == 1) buryRetired();
    }
    if (kind == gui::LoopKind::Pumping && --pumpingLoops_ == 0) pumpTimer_->stop();
    --loopDepth_;
}

void DesktopFrontend::post(std::function<void()> task) {
    QMetaObject::invokeMethod(
        &context_, [task = std::move(task)] { RunGuarded(task); }, Qt::QueuedConnection);
}

void DesktopFrontend::wake() {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(windowThread_)) {
        dispatcher->wakeUp();
    }
}

void DesktopFrontend::retire(QObject* object) {
    if (!object) return;
    if (object->isWidgetType()) static_cast<QWidget*>(object)->hide();
    retired_.push_back(object);
}

void DesktopFrontend::buryRetired() {
    std::vector<QPointer<QObject>> retired;
    retired.swap(retired_);
    // A parent deletes its children with it; their pointers turn null.
    for (QPointer<QObject>& object : retired) delete object.data();
}

// --- Windows ---

void DesktopFrontend::windowCreated(const std::string& win) {
    std::uint64_t builtAt = 0;
    std::optional<gui::WindowState> state = changes_.snapshotWindow(ui_.model(), win, &builtAt);
    if (!state) return;
    auto view = std::make_unique<WindowView>(ui_, browsers_, *state, builtAt);
    auto old = windows_.find(win);
    if (old != windows_.end()) {
        old->second->retire();
        retire(old->second.release());
    }
    windows_[win] = std::move(view);
}

void DesktopFrontend::windowShown(const std::string& win) {
    WindowView* view = window(win);
    std::optional<gui::WindowState> state = ui_.model().window(win);
    if (!view || !state) return;
    view->build();
    // Modality is fixed before the window first appears; a modal window blocks the others.
    if (!view->isVisible()) {
        view->setWindowModality(state->modal ? Qt::ApplicationModal : Qt::NonModal);
        if (!view->testAttribute(Qt::WA_Moved)) CenterOnScreen(view);
    }
    view->show();
    view->raise();
    view->activateWindow();
}

void DesktopFrontend::windowHidden(const std::string& win) {
    if (WindowView* view = window(win)) view->hide();
}

void DesktopFrontend::windowDestroyed(const std::string& win) {
    auto it = windows_.find(win);
    if (it == windows_.end()) return;
    if (menu_ && menu_->parent() == it->second.get()) retire(menu_.data());  // its menu goes too
    it->second->retire();
    retire(it->second.release());
    windows_.erase(it);
}

WindowView* DesktopFrontend::window(const std::string& win) const {
    auto it = windows_.find(win);
    return it == windows_.end() ? nullptr : it->second.get();
}

QWidget* DesktopFrontend::controlWidget(const std::string& win, const std::string& ctl) const {
    WindowView* view = window(win);
    return view ? view->controlWidget(ctl) : nullptr;
}

// --- Control changes ---

void DesktopFrontend::controlChanged(const std::string& win, const std::string& ctl,
                                     gui::Property what) {
    bool wasEmpty = false;
    if (!changes_.record(ui_.model(), win, ctl, what, &wasEmpty)) return;
    if (onWindowThread()) {
        drainChanges();  // a handler's change shows at once, also while it waits for a request
    } else if (wasEmpty) {
        // This change runs on a worker thread; the window thread shows it (and whatever joins
        // it in the queue meanwhile).
        post([this] { drainChanges(); });
    }
}

void DesktopFrontend::drainChanges() {
    if (draining_) return;
    draining_ = true;
    for (;;) {
        std::vector<ControlChange> changes = changes_.takeAll();
        if (changes.empty()) break;
        for (const ControlChange& change : changes) {
            WindowView* view = window(change.win);
            if (view && view->serial() == change.windowSerial) {
                view->apply(change);
            }
        }
    }
    draining_ = false;
}

// --- Pop-up menus ---

void DesktopFrontend::popupMenu(const std::string& win, const gui::MenuDef& menu) {
    retire(menu_.data());
    auto* popup = new QMenu(window(win));
    for (const std::string& item : menu.items) {
        QAction* action = popup->addAction(QString::fromStdString(item));
        action->setData(QString::fromStdString(item));
    }
    auto chosen = std::make_shared<bool>(false);
    const std::string heading = menu.heading;
    // The choice runs its handler from the event loop, not from inside the menu's own code.
    QObject::connect(popup, &QMenu::triggered, popup, [this, heading, chosen](QAction* action) {
        *chosen = true;
        std::string item = action->data().toString().toStdString();
        post([this, heading, item] { ui_.chooseMenuItem(heading, item); });
    });
    // Hidden before an item's trigger arrives: look only once both have been seen.
    QObject::connect(popup, &QMenu::aboutToHide, popup, [this, heading, chosen] {
        post([this, heading, chosen] {
            if (!*chosen && ui_.poppedMenu() == heading) ui_.chooseMenuItem(heading, "");
        });
    });
    menu_ = popup;
    WindowView* view = window(win);
    std::optional<QPoint> anchor = view ? view->keyboardMenuAnchor() : std::nullopt;
    popup->popup(anchor ? *anchor : QCursor::pos() + QPoint(kMenuOffset, kMenuOffset));
}

QMenu* DesktopFrontend::poppedMenu() const {
    return menu_ && menu_->isVisible() ? menu_.data() : nullptr;
}

// --- Desktop services ---

void DesktopFrontend::openTarget(const std::string& target, const std::string&) {
    // "open" and "explore" both hand the target to the desktop's opener: a folder opens in the
    // file manager either way.
    QUrl url = AddressUrl(target);
    if (url.isEmpty()) {
        std::fprintf(stderr, "corvale: cannot open %s\n", text::ToUtf8Lossy(target).c_str());
        return;
    }
    // Started here and now, detached and without waiting for the browser, on whatever thread
    // asks: the program may end right after (the update check does), before the window thread
    // would run a task handed to it.
    if (desktop::OpenWithDesktop(url.toString(QUrl::FullyEncoded).toStdString())) return;
    post([url] { QDesktopServices::openUrl(url); });  // no xdg-open: Qt's own way, if any
}

void DesktopFrontend::setClipboard(const std::string& text) {
    QString shown = FromGbk(text);
    post([shown] { QGuiApplication::clipboard()->setText(shown); });
}

void DesktopFrontend::spawn(const std::string& path, const std::string& commandLine) {
    std::optional<std::string> program = FileSystemPath(path);
    std::optional<std::string> arguments = FileSystemPath(commandLine);
    if (!program || !arguments || !desktop::StartDetached(*program, *arguments)) {
        std::fprintf(stderr, "corvale: could not start %s\n", text::ToUtf8Lossy(path).c_str());
    }
}

void DesktopFrontend::processExiting(int) { std::fflush(nullptr); }

}  // namespace corvale::qt
