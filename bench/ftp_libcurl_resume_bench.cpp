// One FTP upload with libcurl's own resume, in one process: the way the upload facility would go
// on after a fault had it been built on libcurl. The first try stores the file; each further try
// (up to five, at once) sets CURLOPT_RESUME_FROM_LARGE to -1, so that libcurl asks the server
// for its size (SIZE) and appends the rest (APPE), seeking the local file past what is there.
// Usage: ftp_libcurl_resume_bench URL USER PASSWORD LOCAL_FILE
// Prints whether a try stored the file, the tries and the wall time.

#include <curl/curl.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "bench/bench_clock.h"

namespace {

constexpr int kMaxTries = 5;

size_t ReadFile(char* buffer, size_t size, size_t count, void* file) {
    return std::fread(buffer, size, count, static_cast<std::FILE*>(file));
}

int SeekFile(void* file, curl_off_t offset, int origin) {
    return ::fseeko(static_cast<std::FILE*>(file), offset, origin) == 0 ? CURL_SEEKFUNC_OK
                                                                        : CURL_SEEKFUNC_FAIL;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: ftp_libcurl_resume_bench URL USER PASSWORD LOCAL_FILE\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[4], "rb");
    struct stat info {};
    if (!file || ::fstat(::fileno(file), &info) != 0) {
        std::fprintf(stderr, "ftp_libcurl_resume_bench: cannot read %s\n", argv[4]);
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string login = std::string(argv[2]) + ":" + argv[3];

    corvale::bench::Stopwatch stopwatch;
    CURLcode result = CURLE_FAILED_INIT;
    int tries = 0;
    while (result != CURLE_OK && tries < kMaxTries) {
        ++tries;
        std::rewind(file);
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, argv[1]);
        curl_easy_setopt(easy, CURLOPT_USERPWD, login.c_str());
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, ReadFile);
        curl_easy_setopt(easy, CURLOPT_READDATA, file);
        curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, SeekFile);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, file);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(info.st_size));
        if (tries > 1) curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, curl_off_t{-1});
        result = curl_easy_perform(easy);
        if (result != CURLE_OK)
            std::fprintf(stderr, "ftp_libcurl_resume_bench: try %d: %s\n", tries,
                         curl_easy_strerror(result));
        curl_easy_cleanup(easy);
    }
    const double ms = stopwatch.ElapsedMs();
    std::fclose(file);
    curl_global_cleanup();
    corvale::bench::PrintReport({{"ok", result == CURLE_OK ? "1" : "0"},
                                 {"tries", std::to_string(tries)},
                                 {"ms", std::to_string(ms)}});
    return result == CURLE_OK ? 0 : 1;
}
