// MD5 of one file with the hashing the companion uses (Md5HexOfFile).
// Usage: md5_bench FILE. Prints the digest, the bytes hashed and the time spent hashing.

#include <cstdio>
#include <string>

#include "bench/bench_clock.h"
#include "transfer/md5.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: md5_bench FILE\n");
        return 2;
    }
    corvale::bench::Stopwatch stopwatch;
    std::int64_t bytes = 0;
    const std::string digest = corvale::transfer::Md5HexOfFile(argv[1], &bytes);
    const double ms = stopwatch.ElapsedMs();
    if (digest.empty()) {
        std::fprintf(stderr, "md5_bench: cannot read %s\n", argv[1]);
        return 1;
    }
    corvale::bench::PrintReport(
        {{"md5", digest}, {"bytes", std::to_string(bytes)}, {"ms", std::to_string(ms)}});
    return 0;
}
