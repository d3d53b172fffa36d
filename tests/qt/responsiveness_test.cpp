// The window thread never freezes: a button handler whose request the server holds for seconds
// keeps the window processing events (timers, painting, other controls) until its answer comes.
// This is not a speed test: the server's hold is the only time that matters, and the bound on
// the gaps is a small fraction of it.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "desktop_program.h"
#include "net/request_engine.h"
#include "sample_windows.h"
#include "tiny_http_server.h"

namespace corvale::qt::testing {
namespace {

constexpr auto kHold = 3s;
constexpr qint64 kLongestAllowedGapMs = 1000;

TEST(QtResponsiveness, ASlowRequestFromAButtonHandlerLeavesTheWindowResponsive) {
    TinyHttpServer server([](const HttpRequest&) {
        HttpAnswer answer;
        answer.body = "1";
        answer.delay = kHold;
        return answer;
    });
    net::RequestEngine engine;
    DesktopProgram program(SampleWindows());
    gui::Ui& ui = program.ui;

    std::string answer;
    bool otherRanDuringRequest = false;
    bool requestRunning = false;
    // As the program's handlers send: the wait pumps the window's events.
    ui.on("main", "按钮1", gui::EventKind::Click, [&] {
        requestRunning = true;
        answer = engine.SendHttpRequest(
            server.url("/post/sz1.php"), "POST", "", nullptr, "btn3=0", nullptr,
            [&](const std::function<bool()>& done) { ui.waitPumping(done); });
        requestRunning = false;
    });
    ui.on("main", "按钮2", gui::EventKind::Click, [&] { otherRanDuringRequest = requestRunning; });

    program.run("main", [&] {
        // Ticks of a window-thread timer while the click's handler waits for its answer.
        std::vector<qint64> ticks;
        QElapsedTimer clock;
        clock.start();
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.push_back(clock.elapsed()); });
        ticker.start(10);
        // Half-way through, the member clicks another button.
        QTimer::singleShot(kHold / 2, [&] { Click(program.widget("main", "按钮2")); });

        qint64 clickedAt = clock.elapsed();
        Click(program.widget("main", "按钮1"));  // returns when the handler has its answer
        qint64 answeredAt = clock.elapsed();
        ticker.stop();

        EXPECT_EQ(answer, "1");
        EXPECT_TRUE(otherRanDuringRequest);
        std::vector<qint64> during;
        during.push_back(clickedAt);
        for (qint64 t : ticks) {
            if (t >= clickedAt && t <= answeredAt) during.push_back(t);
        }
        during.push_back(answeredAt);
        qint64 longestGap = 0;
        for (size_t i = 1; i < during.size(); ++i) {
            longestGap = std::max(longestGap, during[i] - during[i - 1]);
        }
        EXPECT_GT(during.size(), 10u) << "the timer hardly ran while the request was held";
        EXPECT_LT(longestGap, kLongestAllowedGapMs) << "the window thread stalled";
    });
}

}  // namespace
}  // namespace corvale::qt::testing
