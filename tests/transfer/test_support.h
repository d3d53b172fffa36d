#pragma once
// Small helpers shared by the transfer engine tests: a scratch folder, file bytes, and a
// thread-safe record of the notices a task raises.

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "transfer/task_param.h"

namespace corvale::transfer::testing {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end of the test.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "corvale-transfer-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string RandomBytes(std::size_t size, unsigned seed = 7) {
    std::mt19937_64 generator(seed);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t value = generator();
        for (std::size_t j = 0; j < 8 && i + j < size; ++j)
            bytes[i + j] = static_cast<char>(value >> (8 * j));
    }
    return bytes;
}

struct Notice {
    int code;
    double value;
};

// Collects the notices of tasks; also the answer given to code 18 and an optional hook that
// runs inside each notice (on the facility thread).
class NoticeLog {
public:
    NoticeCallback Callback() {
        return [this](int code, const TaskParam& task, double value) {
            if (onNotice) onNotice(code, task, value);
            std::lock_guard lock(mutex_);
            notices_.push_back({code, value});
            changed_.notify_all();
            return code == NoticeNameTaken ? nameTakenAnswer : 0;
        };
    }

    // Waits until count end notices have arrived; false when they did not within the budget.
    bool WaitForEnds(int count, std::chrono::milliseconds budget = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, budget, [&] { return CountLocked(NoticeEnded) >= count; });
    }

    std::vector<Notice> All() const {
        std::lock_guard lock(mutex_);
        return notices_;
    }
    int Count(int code) const {
        std::lock_guard lock(mutex_);
        return CountLocked(code);
    }
    // Value of the last notice of code, or -1.
    double Last(int code) const {
        std::lock_guard lock(mutex_);
        for (auto it = notices_.rbegin(); it != notices_.rend(); ++it)
            if (it->code == code) return it->value;
        return -1;
    }
    double Sum(int code) const {
        std::lock_guard lock(mutex_);
        double sum = 0;
        for (const Notice& notice : notices_)
            if (notice.code == code) sum += notice.value;
        return sum;
    }

    std::function<void(int, const TaskParam&, double)> onNotice;
    int nameTakenAnswer = 0;

private:
    int CountLocked(int code) const {
        int count = 0;
        for (const Notice& notice : notices_) count += notice.code == code;
        return count;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Notice> notices_;
};

}  // namespace corvale::transfer::testing
