#pragma once
// What every benchmark driver shares: a monotonic stopwatch and the one-line report the
// harness (bench.py) reads: "key=value" pairs separated by blanks.

#include <chrono>
#include <cstdio>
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
