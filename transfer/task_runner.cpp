/*
 * Forwards a task's notices and status texts to its callbacks and manages one facility's threads.
 * Launch joins threads whose done flag is set before starting the job. StopAll sets every stop
 * flag and joins in rounds until only the caller's entry remains. TakeJoinable moves entries out
 * under the mutex, and joining happens after the lock is released.
 */
#include "transfer/task_runner.h"

#include "text/support_log.h"

namespace corvale::transfer::detail {

int Notify(const TaskParam& task, int code, double value) {
    // With no callback every notice, questions included, gets 0; for NoticeNameTaken that means
    // picking another name.
    return task.onNotice ? task.onNotice(code, task, value) : 0;
}

void Message(const TaskParam& task, const std::string& text) {
    // The status texts tell of faults and fallbacks the member does not see: support does.
    supportlog::Warning(task.kind == TaskKind::Upload ? "upload" : "download",
                        text + " (" + supportlog::RedactUrl(task.remoteUrl) + ")");
    if (task.onMessage) task.onMessage(text);
}

TaskThreads::~TaskThreads() {
    StopAll();
    std::lock_guard lock(mutex_);
    // A std::thread that is still joinable when destroyed calls std::terminate, so the remaining
    // entry is detached.
    for (Entry& entry : entries_) entry.thread.detach();  // only the calling thread is left
}

void TaskThreads::Launch(std::shared_ptr<TaskState> state, std::function<void()> job) {
    for (Entry& finished : TakeJoinable(true, false)) finished.thread.join();

    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([job = std::move(job), done] {
        job();
        // done is set only after job returns, so Launch reaps only threads that are about to exit.
        done->store(true);
    });
    std::lock_guard lock(mutex_);
    entries_.push_back({std::move(thread), std::move(state), std::move(done)});
}

void TaskThreads::StopAll() {
    for (;;) {
        std::vector<Entry> joinable = TakeJoinable(false, true);
        if (joinable.empty()) return;
        for (Entry& entry : joinable) entry.thread.join();
    }
}

std::vector<TaskThreads::Entry> TaskThreads::TakeJoinable(bool finishedOnly, bool requestStop) {
    std::lock_guard lock(mutex_);
    const auto self = std::this_thread::get_id();
    std::vector<Entry> taken;
    std::vector<Entry> kept;
    for (Entry& entry : entries_) {
        if (requestStop) entry.state->stopRequested.store(true);
        const bool joinable =
            entry.thread.get_id() != self && (!finishedOnly || entry.done->load());
        (joinable ? taken : kept).push_back(std::move(entry));
    }
    entries_ = std::move(kept);
    return taken;
}

}  // namespace corvale::transfer::detail
