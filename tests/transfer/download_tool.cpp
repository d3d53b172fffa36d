// A download in a process of its own, for the tests that kill it or limit its file size:
//   transfer_download_tool URL TARGET RECORD-FOLDER
// TARGET is a UTF-8 path (a folder when it ends in "/"). Prints "size N" once the size is known,
// "bytes N" every 10 ms while bytes arrive, and at the end "ended ok" or "ended fault=F" (F the
// number of the DownloadFault); exits 0 when the file is complete.

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "text/charset.h"
#include "transfer/download.h"

using namespace corvale;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s URL TARGET RECORD-FOLDER\n", argv[0]);
        return 2;
    }
    // As the programs do: past a file size limit, writes fail with EFBIG instead of a signal.
    ::signal(SIGXFSZ, SIG_IGN);
    transfer::Download download(argv[3]);
    transfer::TaskParam task;
    task.remoteUrl = argv[1];
    task.localPath = text::FromUtf8(argv[2]);
    task.connections = 3;
    task.connectTimeoutMs = 5000;
    task.receiveTimeoutMs = 10000;
    task.onNotice = [](int code, const transfer::TaskParam&, double value) {
        if (code == transfer::NoticeSize) std::printf("size %.0f\n", value);
        std::fflush(stdout);
        return 0;
    };
    if (!download.Start(task)) return 2;
    while (download.Running()) {
        std::printf("bytes %lld\n", static_cast<long long>(download.BytesTransferred()));
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const transfer::DownloadOutcome outcome = download.LastOutcome();
    if (outcome.complete)
        std::printf("ended ok\n");
    else
        std::printf("ended fault=%d\n", static_cast<int>(outcome.fault));
    return outcome.complete ? 0 : 1;
}
