#include "desktop_program.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "platform/gui/window_model.h"

namespace corvale::qt::testing {

gui::ControlDef Control(std::string name, gui::ControlKind kind, gui::Rect rect, std::string text) {
    gui::ControlDef c;
    c.name = std::move(name);
    c.kind = kind;
    c.rect = rect;
    c.text = std::move(text);
    return c;
}

gui::ControlDef OnPage(gui::ControlDef control, std::string tab, int page) {
    control.tab = std::move(tab);
    control.tabPage = page;
    return control;
}

DesktopProgram::DesktopProgram(std::vector<gui::WindowDef> windows,
                               net::RequestEngine* cookieEngine)
    : ui(std::move(windows)), frontend(ui, cookieEngine) {
    ui.attach(frontend);
}

DesktopProgram::~DesktopProgram() { ui.detach(); }

void DesktopProgram::run(const std::string& start, const std::function<void()>& steps) {
    // Queued ahead of the start window's creation: it waits for the window, then goes on.
    ui.post([&] {
        bool shown = pumpUntil([&] {
            WindowView* view = frontend.window(start);
            return view && view->isVisible();
        });
        EXPECT_TRUE(shown) << "the start window did not show";
        if (shown && QTest::qWaitForWindowExposed(frontend.window(start))) steps();
        ui.quit();
    });
    ui.run(start);
}

void DesktopProgram::runSteps(const std::string& start, std::vector<Step> steps) {
    size_t next = 0;
    QElapsedTimer waiting;
    waiting.start();
    QTimer stepper;
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        if (next >= steps.size()) {
            stepper.stop();
            ui.quit();
            return;
        }
        const Step& step = steps[next];
        if (step.ready && !step.ready()) {
            if (waiting.elapsed() < step.limit.count()) return;
            ADD_FAILURE() << "step not ready in time: " << step.what;
            next = steps.size();
            return;
        }
        // On to the next step before acting: an act that opens a modal window returns only when
        // that window is gone, and the steps go on meanwhile. Qt never fires a timer inside its
        // own callback, so the act runs from a timer of its own.
        ++next;
        waiting.restart();
        if (step.act) QTimer::singleShot(0, &stepper, step.act);
    });
    stepper.start(20);
    ui.run(start);
}

bool DesktopProgram::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    ui.waitPumping([&] { return done() || clock.elapsed() >= limit.count(); });
    return done();
}

void DesktopProgram::pumpFor(std::chrono::milliseconds span) {
    QElapsedTimer clock;
    clock.start();
    ui.waitPumping([&] { return clock.elapsed() >= span.count(); });
}

namespace {

// Whether the model means the control to be seen: visible, and on the tab's current page.
bool MeantToBeSeen(const gui::Ui& ui, const std::string& win, const gui::ControlState& c) {
    if (!c.visible()) return false;
    return c.tab.empty() || ui.currentPage(win, c.tab) == c.tabPage;
}

}  // namespace

void ExpectLayoutMatchesModel(DesktopProgram& program, const std::string& win) {
    std::optional<gui::WindowState> window = program.ui.model().window(win);
    ASSERT_TRUE(window);
    WindowView* view = program.frontend.window(win);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->size(), QSize(window->width, window->height)) << win;
    for (const gui::ControlState& c : window->controls) {
        QWidget* widget = view->controlWidget(c.name);
        if (c.kind == gui::ControlKind::Timer) {
            EXPECT_EQ(widget, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->geometry(), QRect(c.rect.left, c.rect.top, c.rect.width, c.rect.height))
            << win << " " << c.name;
        EXPECT_EQ(widget->isVisible(), MeantToBeSeen(program.ui, win, c)) << win << " " << c.name;
    }
}

namespace {

// The point in the coordinates of the widget's top-level window, whose QWindow receives input.
QPoint InWindow(QWidget* widget, QPoint at) {
    if (at == QPoint(-1, -1)) at = widget->rect().center();
    return widget->mapTo(widget->window(), at);
}

}  // namespace

void Click(QWidget* widget, Qt::MouseButton button, QPoint at) {
    QTest::mouseClick(widget->window()->windowHandle(), button, {}, InWindow(widget, at));
}

void Press(QWidget* widget, Qt::MouseButton button, QPoint at) {
    QTest::mousePress(widget->window()->windowHandle(), button, {}, InWindow(widget, at));
}

void Release(QWidget* widget, Qt::MouseButton button, QPoint at) {
    QTest::mouseRelease(widget->window()->windowHandle(), button, {}, InWindow(widget, at));
}

}  // namespace corvale::qt::testing
