/*
 * Runs at most one download task at a time on a thread owned by threads_. Start copies the task
 * into a fresh shared state and installs it under mutex_. Run drives a DownloadJob, records its
 * result and then clears the running flag. Only after that does it raise the end notice, unless
 * Close has begun.
 */
#include "transfer/download.h"

#include "transfer/download_job.h"

namespace corvale::transfer {

Download::~Download() { Close(); }

void Download::Close() {
    // Set before the threads stop, so Run skips its end notice and Start refuses.
    closing_.store(true);
    threads_.StopAll();
}

bool Download::Start(const TaskParam& task) {
    if (closing_.load() || !detail::IsUsableDownloadUrl(task.remoteUrl)) return false;
    TaskParam download = task;
    download.kind = TaskKind::Download;
    auto state = std::make_shared<detail::TaskState>(std::move(download));
    {
        std::lock_guard lock(mutex_);
        // Run clears running before the end notice, so a Start made inside that notice passes this
        // test.
        if (current_ && current_->running.load()) return false;
        current_ = state;
        savedPath_.clear();
    }
    threads_.Launch(state, [this, state] { Run(state); });
    return true;
}

void Download::Run(const std::shared_ptr<detail::TaskState>& state) {
    bool ok = false;
    DownloadOutcome outcome;
    {
        // Called from the job's thread; storing under mutex_ lets SavedPath read it consistently.
        const auto chosen = [this](const std::filesystem::path& path) {
            std::lock_guard lock(mutex_);
            savedPath_ = path;
        };
        detail::DownloadJob job(*state, {&closing_, &bytesSinceReading_, chosen, recordFolder_});
        ok = job.Run();
        outcome = job.outcome();
    }  // the job has released its connections and closed its file
    {
        std::lock_guard lock(mutex_);
        lastOutcome_ = outcome;
    }
    // Both results are stored before running is cleared, so readers inside the end notice see this
    // task's results.
    lastTaskOk_.store(ok);
    state->running.store(false);
    if (!closing_.load())
        detail::Notify(state->task, NoticeEnded, static_cast<double>(state->bytes.load()));
}

std::int64_t Download::BytesTransferred() const {
    std::lock_guard lock(mutex_);
    // Reports 0 once the task has ended, even though its state keeps the count.
    return current_ && current_->running.load() ? current_->bytes.load() : 0;
}

bool Download::Running() const {
    std::lock_guard lock(mutex_);
    return current_ && current_->running.load();
}

void Download::Stop() { threads_.StopAll(); }

DownloadOutcome Download::LastOutcome() const {
    std::lock_guard lock(mutex_);
    return lastOutcome_;
}

std::filesystem::path Download::SavedPath() const {
    std::lock_guard lock(mutex_);
    return savedPath_;
}

}  // namespace corvale::transfer
