#pragma once
// Internal to the transfer facilities: the state of one running task and the threads that run
// tasks. Not for use outside transfer/.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "transfer/task_param.h"

namespace corvale::transfer::detail {

// One task: its own copy of the record and the values its job and the facility share.
struct TaskState {
    explicit TaskState(TaskParam param) : task(std::move(param)) {}

    const TaskParam task;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> running{true};     // cleared just before the end notice
    std::atomic<std::int64_t> bytes{0};  // bytes moved so far
};

// Calls the task's notice callback; 0 when it has none.
int Notify(const TaskParam& task, int code, double value);
// Hands a status text (a fault or a fallback) to the support log and to the task's message
// callback, if any.
void Message(const TaskParam& task, const std::string& text);

// Owns the threads of one facility. A job may call Launch and StopAll from its own thread
// (a notice handler starting the next task, or stopping): neither ever joins the calling
// thread, and no lock is held while joining, so a job that is being joined may still call in.
class TaskThreads {
public:
    TaskThreads() = default;
    TaskThreads(const TaskThreads&) = delete;
    TaskThreads& operator=(const TaskThreads&) = delete;
    // Joins every thread. Called from one of its own threads (the facility destroyed inside a
    // notice), that thread is detached instead: it then only touches its shared TaskState.
    ~TaskThreads();

    // Runs job on a new thread; threads whose job has returned are joined first.
    void Launch(std::shared_ptr<TaskState> state, std::function<void()> job);
    // Asks every task to stop and joins every thread but the calling one, including threads
    // launched meanwhile by the jobs being joined.
    void StopAll();

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<TaskState> state;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Takes out the entries that may be joined by the calling thread (all, or finished only).
    std::vector<Entry> TakeJoinable(bool finishedOnly, bool requestStop);

    std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace corvale::transfer::detail
