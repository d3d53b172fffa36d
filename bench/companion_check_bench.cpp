// The reference side of the companion's completion checks: the check done as a literal reading
// of it would, a check on a new thread every tick (2000 ms in the companion) while the Download
// facility fetches the file, each reading the whole saved file into memory and hashing it,
// until one finds the expected MD5 (at most two checks at a time: see the timer loop). The
// companion program itself is the other side.
//
// Usage: companion_check_bench URL LOCAL_FILE EXPECTED_MD5 [TICK_MS] [TIMEOUT_S]
// Prints the checks run, the bytes they read, the time from the download's end to the check
// that found the checksum, and the peak memory (resident set) of the process.

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <openssl/evp.h>

#include "bench/bench_clock.h"
#include "transfer/download.h"

using namespace corvale::transfer;

namespace {

constexpr int kMaxChecks = 2;

std::string Hex(const unsigned char* digest, unsigned int length) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0f]);
    }
    return hex;
}

// Reads the whole file into memory and hashes it, as a literal reading of the check does.
std::string NaiveDigest(const std::string& path, std::atomic<std::int64_t>& bytesRead) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes;
    if (in) {
        in.seekg(0, std::ios::end);
        bytes.resize(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())));
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    bytesRead += static_cast<std::int64_t>(bytes.size());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    return Hex(digest, length);
}

long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: companion_check_bench URL LOCAL_FILE EXPECTED_MD5 "
                             "[TICK_MS] [TIMEOUT_S]\n");
        return 2;
    }
    const std::string path = argv[2];
    const std::string expected = argv[3];
    const int tickMs = argc > 4 ? std::atoi(argv[4]) : 2000;
    const int timeoutS = argc > 5 ? std::atoi(argv[5]) : 600;

    // The companion's download record: facility defaults, one connection.
    TaskParam task;
    task.remoteUrl = argv[1];
    task.localPath = path;
    std::atomic<bool> downloadEnded{false};
    corvale::bench::Stopwatch stopwatch;
    std::atomic<double> endedAtMs{0};
    task.onNotice = [&](int code, const TaskParam&, double) {  // on the facility's thread
        if (code == NoticeEnded) {
            endedAtMs = stopwatch.ElapsedMs();
            downloadEnded = true;
        }
        return code == NoticeNameTaken ? 1 : 0;
    };

    Download download;
    std::atomic<std::int64_t> bytesRead{0};
    std::atomic<bool> found{false};
    std::atomic<double> foundAtMs{0};
    std::vector<std::thread> checks;

    if (!download.Start(task)) {
        std::fprintf(stderr, "companion_check_bench: the facility refused %s\n", argv[1]);
        return 1;
    }
    // The companion's timer: one new thread per tick, checks may overlap. Each holds the whole
    // file, and on a busy machine one outlasts several ticks, so their number is capped here (a
    // tick that finds the cap reached starts none): uncapped, they pile up until the system
    // runs out of memory.
    std::atomic<int> running{0};
    long skippedTicks = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutS);
    while (!found && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(tickMs));
        if (found) break;
        if (running >= kMaxChecks) {
            ++skippedTicks;
            continue;
        }
        ++running;
        checks.emplace_back([&] {
            if (NaiveDigest(path, bytesRead) == expected && !found.exchange(true))
                foundAtMs = stopwatch.ElapsedMs();
            --running;
        });
    }
    for (std::thread& check : checks) check.join();
    download.Stop();
    if (!found) {
        std::fprintf(stderr, "companion_check_bench: no check found the checksum within %d s\n",
                     timeoutS);
        return 1;
    }
    corvale::bench::PrintReport(
        {{"checks", std::to_string(checks.size())},
         {"skipped_ticks", std::to_string(skippedTicks)},
         {"bytes_read", std::to_string(bytesRead.load())},
         {"download_ms", std::to_string(endedAtMs.load())},
         {"found_after_end_ms", std::to_string(foundAtMs.load() - endedAtMs.load())},
         {"ms", std::to_string(foundAtMs.load())},
         {"peak_rss_kb", std::to_string(PeakResidentKb())}});
    return 0;
}
