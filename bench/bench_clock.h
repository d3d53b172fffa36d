#pragma once
// What every benchmark driver shares: a monotonic stopwatch, the wait for a facility's task to
// end, and the one-line report the harness (bench.py) reads: "key=value" pairs separated by
// blanks.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvale::bench {

class Stopwatch {
public:
    Stopwatch() : started_(std::chrono::steady_clock::now()) {}
    double ElapsedMs() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                         started_)
            .count();
    }

private:
    std::chrono::steady_clock::time_point started_;
};

// The end of a facility's task, told by its end notice on the facility's thread.
class TaskEnd {
public:
    void Reached(double value) {
        std::lock_guard lock(mutex_);
        value_ = value;
        ended_.notify_all();
    }
    // The end notice's value (the bytes moved), or nothing when the task did not end in time.
    std::optional<double> Wait(int timeoutS) {
        std::unique_lock lock(mutex_);
        ended_.wait_for(lock, std::chrono::seconds(timeoutS), [&] { return value_.has_value(); });
        return value_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::optional<double> value_;
};

using Report = std::vector<std::pair<std::string, std::string>>;

inline void PrintReport(const Report& report) {
    std::string line;
    for (const auto& [key, value] : report) {
        if (!line.empty()) line += ' ';
        line += key + '=' + value;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace corvale::bench
