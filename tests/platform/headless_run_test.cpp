// The headless front end in-process, over pipes: where handlers run when workers make window
// calls, and that such calls neither hang nor take effect once the program has ended.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/gui/ui.h"
#include "platform/headless/headless.h"

namespace corvale {
namespace {

using namespace std::chrono_literals;

gui::WindowDef Window(const std::string& name) {
    gui::WindowDef w;
    w.name = name;
    w.width = 100;
    w.height = 100;
    gui::ControlDef button;
    button.name = "按钮1";
    button.kind = gui::ControlKind::Button;
    button.rect = {10, 10, 40, 20};
    w.controls.push_back(button);
    return w;
}

// Plays the driver: sends lines and reads the program's lines, each read bounded in time.
class PipeDriver {
public:
    PipeDriver() {
        EXPECT_EQ(::pipe(commands_), 0);
        EXPECT_EQ(::pipe(output_), 0);
    }
    ~PipeDriver() {
        for (int fd : {commands_[0], commands_[1], output_[0], output_[1]}) {
            if (fd >= 0) ::close(fd);
        }
    }
    headless::Options options() const {
        headless::Options o;
        o.manualTimers = true;
        o.inputFd = commands_[0];
        o.outputFd = output_[1];
        return o;
    }
    void send(const std::string& line) {
        std::string text = line + "\n";
        ASSERT_EQ(::write(commands_[1], text.data(), text.size()),
                  static_cast<ssize_t>(text.size()));
    }
    void endInput() {
        ::close(commands_[1]);
        commands_[1] = -1;
    }
    // Reads lines until one contains needle; false after 10 s without it.
    bool readUntil(const std::string& needle) {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            for (std::size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                if (line.find(needle) != std::string::npos) return true;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{output_[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            char chunk[4096];
            ssize_t n = ::read(output_[0], chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int commands_[2] = {-1, -1};
    int output_[2] = {-1, -1};
    std::string buffer_;
};

TEST(HeadlessRun, WindowCallsFromWorkersRunOnTheWindowThreadAndNeverHang) {
    gui::Ui ui({Window("main"), Window("tool")});
    const std::thread::id windowThread = std::this_thread::get_id();
    std::atomic<bool> createdOnWindowThread{false};
    std::atomic<bool> existedWhenShowReturned{false};
    std::atomic<bool> lateCallReturned{false};

    ui.on("tool", "", gui::EventKind::Created,
          [&] { createdOnWindowThread = std::this_thread::get_id() == windowThread; });
    ui.on("main", "按钮1", gui::EventKind::Click, [&] {
        ui.startWorker([&] {
            ui.show("tool");  // carried out on the window thread; returns once it is done
            existedWhenShowReturned = ui.exists("tool") && ui.isVisible("tool");
        });
    });
    // A worker still making window calls after the program has ended.
    ui.on("main", "", gui::EventKind::Destroyed, [&] {
        ui.startWorker([&] {
            std::this_thread::sleep_for(50ms);
            ui.destroy("tool");
            lateCallReturned = true;
        });
    });

    PipeDriver driver;
    std::thread client([&] {
        driver.send(R"({"cmd":"click","win":"main","ctl":"按钮1","id":1})");
        EXPECT_TRUE(driver.readUntil(R"("id":1,"ok":true)"));
        driver.send(R"({"cmd":"wait","timeout_ms":5000,"id":2})");
        EXPECT_TRUE(driver.readUntil(R"("id":2,"ok":true,"idle":true)"));
        driver.send(R"({"cmd":"quit","id":3})");
        EXPECT_TRUE(driver.readUntil(R"("event":"exit","code":0)"));
        driver.endInput();
    });
    int code = headless::Run(ui, "main", driver.options());
    client.join();

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(createdOnWindowThread);
    EXPECT_TRUE(existedWhenShowReturned);
    EXPECT_TRUE(ui.waitForWorkers(5s));
    EXPECT_TRUE(lateCallReturned);
    std::thread([&] { ui.destroy("tool"); }).join();
    EXPECT_TRUE(ui.exists("tool"));  // late calls have no effect
}

}  // namespace
}  // namespace corvale
