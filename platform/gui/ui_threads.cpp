// The window thread, workers, activities and the end of the process.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "platform/gui/ui_impl.h"

namespace corvale::gui {

namespace {
constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr auto kWorkerGrace = std::chrono::seconds(2);
}  // namespace

Ui::~Ui() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->loopEnded = true;  // releases workers waiting on the window thread or a box
    }
    impl_->cv.notify_all();
    if (!waitForWorkers(kWorkerGrace)) {
        // Workers still run and may touch what is about to be freed: end the process now.
        std::fprintf(stderr, "corvale: %d worker(s) still running at exit\n",
                     impl_->workers.load());
        std::fflush(nullptr);
        std::_Exit(impl_->exitCode);
    }
}

bool Ui::Impl::attached() const {
    std::shared_lock lock(frontendMutex);
    return frontend != nullptr;
}

bool Ui::Impl::postTask(Handler task) {
    if (loopEnded) return false;
    std::shared_lock lock(frontendMutex);
    if (frontend) {
        frontend->post(std::move(task));
    } else {
        std::lock_guard early(earlyMutex);
        earlyPosts.push_back(std::move(task));
    }
    return true;
}

void Ui::Impl::runOnWindowThread(const Handler& fn) {
    if (onWindowThread()) {
        fn();
        return;
    }
    if (loopEnded) return;  // the program has ended: no window thread any more
    if (!attached()) {
        fn();  // model tests: without a front end there is no loop to hand the call to
        return;
    }
    auto done = std::make_shared<bool>(false);
    bool posted = postTask([this, fn, done] {
        fn();
        {
            std::lock_guard lock(mutex);
            *done = true;
        }
        cv.notify_all();
    });
    if (!posted) return;
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return *done || loopEnded.load(); });
}

void Ui::Impl::runLoop(const std::function<bool()>& done, LoopKind kind) {
    Frontend* fe = nullptr;
    {
        std::shared_lock lock(frontendMutex);
        fe = frontend;
    }
    if (!fe) throw std::logic_error("Ui: no front end attached");
    // The front end outlives every loop it runs (detach comes after run() has returned).
    fe->runLoop(done, kind);
}

bool Ui::onWindowThread() const { return impl_->onWindowThread(); }

void Ui::post(Handler task) {
    // The task acts for the window the poster acts for.
    impl_->postTask([task = std::move(task), win = ActingWindow::current()] {
        ActingWindow acting(win);
        task();
    });
}

void Ui::wake() {
    {
        std::lock_guard lock(impl_->mutex);
        ++impl_->wakeGeneration;
    }
    impl_->cv.notify_all();
    impl_->toFrontend([](Frontend& fe) { fe.wake(); });
}

void Ui::waitPumping(const std::function<bool()>& done) {
    if (done()) return;
    if (onWindowThread()) {
        impl_->runLoop(done, LoopKind::Pumping);
        return;
    }
    // done() may take locks of its own: it is never called with ours held.
    for (;;) {
        std::uint64_t generation;
        {
            std::lock_guard lock(impl_->mutex);
            generation = impl_->wakeGeneration;
        }
        if (done()) return;
        std::unique_lock lock(impl_->mutex);
        impl_->cv.wait_for(lock, kPollInterval,
                           [&] { return impl_->wakeGeneration != generation; });
    }
}

void Ui::startWorker(Handler work) {
    ++impl_->workers;
    Impl* impl = impl_.get();
    try {
        std::thread([impl, work = std::move(work), win = ActingWindow::current()]() mutable {
            ActingWindow acting(std::move(win));  // a box it opens belongs to that window
            {
                Handler job = std::move(work);  // destroyed before the count drops
                try {
                    job();
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "corvale: worker failed: %s\n", e.what());
                } catch (...) {
                    std::fprintf(stderr, "corvale: worker failed\n");
                }
            }
            std::lock_guard lock(impl->mutex);
            --impl->workers;
            impl->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        --impl_->workers;
        throw;
    }
}

int Ui::runningWorkers() const { return impl_->workers.load(); }

bool Ui::waitForWorkers(std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    return impl_->cv.wait_for(lock, timeout, [&] { return impl_->workers.load() == 0; });
}

void Ui::beginActivity() { ++impl_->activities; }

void Ui::endActivity() {
    int current = impl_->activities.load();
    while (current > 0 && !impl_->activities.compare_exchange_weak(current, current - 1)) {
    }
    if (current <= 0) std::fprintf(stderr, "corvale: endActivity without beginActivity\n");
}

int Ui::runningActivities() const { return impl_->activities.load(); }

int Ui::run(const std::string& startWindow) {
    if (!impl_->model.definition(startWindow)) {
        std::fprintf(stderr, "corvale: no window named %s to start with\n", startWindow.c_str());
        return 1;
    }
    impl_->windowThread = std::this_thread::get_id();
    impl_->startWindow = startWindow;
    impl_->postTask([this, startWindow] { impl_->showWindow(startWindow); });
    impl_->runLoop([this] { return impl_->quitting.load(); }, LoopKind::Main);
    {
        std::lock_guard lock(impl_->mutex);
        impl_->loopEnded = true;
    }
    impl_->cv.notify_all();
    return impl_->exitCode;
}

void Ui::exitProcess(int code) {
    static std::atomic<bool> exiting{false};
    if (exiting.exchange(true)) {
        // Another thread is ending the process right now.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    impl_->exitCode = code;
    impl_->toFrontend([code](Frontend& fe) { fe.processExiting(code); });
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace corvale::gui
