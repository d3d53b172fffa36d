// One download through Download with the download window's settings: 3 connections (or as
// given), 10240-byte receive blocks, 5000 ms connect and 10000 ms receive time-outs.
// Usage: download_bench URL LOCAL_FILE [CONNECTIONS] [TIMEOUT_S] [RECORD_FOLDER]
// With RECORD_FOLDER the facility keeps its part-file records there, so a run that was killed is
// continued by the next. Prints whether the whole file arrived, the bytes received and the wall
// time; with CORVALE_BENCH_PROGRESS set, also "progress N" (bytes so far) on stderr every 20 ms.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "bench/bench_clock.h"
#include "transfer/download.h"

using namespace corvale::transfer;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: download_bench URL LOCAL_FILE [CONNECTIONS] [TIMEOUT_S]\n");
        return 2;
    }
    const int connections = argc > 3 ? std::atoi(argv[3]) : 3;
    const int timeoutS = argc > 4 ? std::atoi(argv[4]) : 600;
    const std::filesystem::path recordFolder = argc > 5 ? argv[5] : "";

    corvale::bench::TaskEnd end;
    TaskParam task;
    task.kind = TaskKind::Download;
    task.remoteUrl = argv[1];
    task.localPath = argv[2];
    task.connections = connections;
    task.connectTimeoutMs = 5000;
    task.sendTimeoutMs = 5001;
    task.receiveTimeoutMs = 10000;
    task.stopWaitMs = 1000;
    task.receiveBlockSize = 10240;
    task.onMessage = [](const std::string& message) {
        std::fprintf(stderr, "download_bench: %s\n", message.c_str());
    };
    // Runs on the facility's thread.
    task.onNotice = [&](int code, const TaskParam&, double value) {
        if (code == NoticeEnded) end.Reached(value);
        return code == NoticeNameTaken ? 1 : 0;  // never write beside an old result
    };

    Download download(recordFolder);
    corvale::bench::Stopwatch stopwatch;
    if (!download.Start(task)) {
        std::fprintf(stderr, "download_bench: the facility refused %s\n", argv[1]);
        return 1;
    }
    if (std::getenv("CORVALE_BENCH_PROGRESS")) {
        std::thread([&download] {
            for (;;) {
                std::fprintf(stderr, "progress %lld\n",
                             static_cast<long long>(download.BytesTransferred()));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }).detach();
    }
    const std::optional<double> received = end.Wait(timeoutS);
    const double ms = stopwatch.ElapsedMs();
    if (!received) {
        std::fprintf(stderr, "download_bench: no end within %d s\n", timeoutS);
        download.Stop();
        return 1;
    }
    const bool ok = download.LastTaskOk();
    corvale::bench::PrintReport({{"ok", ok ? "1" : "0"},
                                 {"bytes", std::to_string(static_cast<long long>(*received))},
                                 {"ms", std::to_string(ms)}});
    return ok ? 0 : 1;
}
