// One FTP upload through FtpUpload with the client's upload settings: 20480-byte send blocks,
// 5000 ms time-outs, transfer type by extension (so name the file with a binary extension).
// Usage: ftp_upload_bench URL USER PASSWORD LOCAL_FILE [TIMEOUT_S]
// Prints whether the server confirmed the file, the bytes sent and the wall time.

#include <optional>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_clock.h"
#include "transfer/ftp_upload.h"

using namespace corvale::transfer;

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: ftp_upload_bench URL USER PASSWORD LOCAL_FILE [TIMEOUT_S]\n");
        return 2;
    }
    const int timeoutS = argc > 5 ? std::atoi(argv[5]) : 600;

    corvale::bench::TaskEnd end;
    TaskParam task;
    task.kind = TaskKind::Upload;
    task.remoteUrl = argv[1];
    task.localPath = argv[4];
    task.userName = argv[2];
    task.password = argv[3];
    task.connectTimeoutMs = task.sendTimeoutMs = task.receiveTimeoutMs = 5000;
    task.stopWaitMs = 1000;
    task.sendBlockSize = 20480;
    task.transferType = TransferType::ByExtension;
    task.onMessage = [](const std::string& message) {
        std::fprintf(stderr, "ftp_upload_bench: %s\n", message.c_str());
    };
    // Runs on the facility's thread, like the client's upload notice.
    task.onNotice = [&](int code, const TaskParam&, double value) {
        if (code == NoticeEnded) end.Reached(value);
        return 0;
    };

    FtpUpload upload;
    corvale::bench::Stopwatch stopwatch;
    upload.Start(task);
    const std::optional<double> sent = end.Wait(timeoutS);
    const double ms = stopwatch.ElapsedMs();
    if (!sent) {
        std::fprintf(stderr, "ftp_upload_bench: no end within %d s\n", timeoutS);
        upload.Stop();
        return 1;
    }
    const bool ok = upload.LastTaskOk();
    corvale::bench::PrintReport({{"ok", ok ? "1" : "0"},
                                 {"bytes", std::to_string(static_cast<long long>(*sent))},
                                 {"ms", std::to_string(ms)}});
    return ok ? 0 : 1;
}
