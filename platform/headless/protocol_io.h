#pragma once
// The driver protocol's lines: one JSON object per line in UTF-8, read from stdin and written to
// stdout, and the GBK <-> protocol text conversions.

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

namespace corvale::headless {

using Json = nlohmann::ordered_json;

// Writes whole lines to a file descriptor. Any thread; lines never interleave. After the final
// line (the exit event) nothing more is written.
class LineWriter {
public:
    explicit LineWriter(int fd) : fd_(fd) {}
    void write(const Json& line);
    void writeFinal(const Json& line);  // writes the line once, then closes the output
    bool closed() const;

private:
    void writeLocked(const Json& line);
    const int fd_;
    mutable std::mutex mutex_;
    bool closed_ = false;
};

// Reads lines from a file descriptor on a thread of its own and hands each to onLine; calls
// onEnd once at end of input (not after stop()). stop() ends the thread and joins it.
class LineReader {
public:
    LineReader(int fd, std::function<void(std::string)> onLine, std::function<void()> onEnd);
    ~LineReader();
    void start();
    void stop();

private:
    void readLoop();
    const int fd_;
    std::function<void(std::string)> onLine_;
    std::function<void()> onEnd_;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
};

// Puts a GBK text into line[key] as UTF-8. When the bytes are not clean GBK, the text carries
// U+FFFD for the bad bytes and the raw bytes go in lower-case hex under "hex" (for the key
// "text") or key + "_hex".
void PutText(Json& line, const std::string& key, std::string_view gbk);
Json TextValue(std::string_view gbk);  // {"text": ..., ["hex": ...]}

std::string ToHex(std::string_view bytes);
std::optional<std::string> FromHex(std::string_view hex);

// The GBK bytes a command gives in "hex" (raw) or "text" (UTF-8). nullopt with *error set when
// neither is given, the hex is malformed or the text has no GBK form.
std::optional<std::string> CommandText(const Json& command, std::string* error);
// A UTF-8 string of a command (a path) as GBK; nullopt when it has no GBK form.
std::optional<std::string> ToGbk(const std::string& utf8);

}  // namespace corvale::headless
