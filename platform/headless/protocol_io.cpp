/*
 * Frames the driver protocol: LineWriter writes each JSON object as one line under its mutex and
 * falls silent after the final line or a failed write, while LineReader splits input into lines on
 * its own thread and is woken to stop through a self-pipe. The free functions convert between GBK
 * bytes and protocol text, with lower-case hex carrying bytes that have no clean conversion.
 */
#include "platform/headless/protocol_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "text/charset.h"

namespace corvale::headless {

void LineWriter::write(const Json& line) {
    std::lock_guard lock(mutex_);
    // Dropped silently once closed.
    if (!closed_) writeLocked(line);
}

void LineWriter::writeFinal(const Json& line) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    writeLocked(line);
    closed_ = true;
}

bool LineWriter::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

void LineWriter::writeLocked(const Json& line) {
    // One line (indent -1), non-ASCII written as is, and invalid UTF-8 turned into U+FFFD instead
    // of an exception.
    std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    std::size_t done = 0;
    // Partial writes continue from done; EINTR retries.
    while (done < text.size()) {
        ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The driver is gone (EPIPE): nothing can be said any more.
            std::fprintf(stderr, "corvale: protocol output lost\n");
            closed_ = true;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

LineReader::LineReader(int fd, std::function<void(std::string)> onLine,
                       std::function<void()> onEnd)
    : fd_(fd), onLine_(std::move(onLine)), onEnd_(std::move(onEnd)) {}

LineReader::~LineReader() { stop(); }

void LineReader::start() {
    // The pipe's read end is polled beside the input, so stop() can wake a reader blocked in poll.
    if (::pipe(stopPipe_) != 0) {
        std::perror("corvale: pipe");
        stopPipe_[0] = stopPipe_[1] = -1;
    }
    thread_ = std::thread([this] { readLoop(); });
}

void LineReader::stop() {
    if (thread_.joinable()) {
        if (stopPipe_[1] >= 0) {
            char byte = 0;
            ssize_t ignored = ::write(stopPipe_[1], &byte, 1);
            (void)ignored;
        }
        thread_.join();
    }
    // Closed only after the join, since the thread polls the read end until then.
    for (int& fd : stopPipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void LineReader::readLoop() {
    std::string pending;
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        int ready = ::poll(fds, stopPipe_[0] >= 0 ? 2 : 1, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Checked before reading: a stop returns without onEnd and drops any buffered partial
        // line.
        if (fds[1].revents) return;  // stopped: the program is ending
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // End of input or a read error leads to onEnd.
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        // Example: pending "ab\r\n\ncd" hands on "ab", skips the empty line and keeps "cd" for the
        // next read.
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos;
             start = end + 1) {
            std::string line = pending.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) onLine_(std::move(line));
        }
        pending.erase(0, start);
    }
    if (!pending.empty()) onLine_(std::move(pending));  // a last line without its "\n"
    onEnd_();
}

// Two lower-case digits per byte, high nibble first: byte 0x4A gives "4a".
std::string ToHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::optional<std::string> FromHex(std::string_view hex) {
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Odd length or any non-hex digit gives nullopt; both letter cases are accepted, so "4A" and
    // "4a" give the same byte.
    if (hex.size() % 2) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = value(hex[i]);
        int low = value(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

void PutText(Json& line, const std::string& key, std::string_view gbk) {
    bool clean = false;
    // ToUtf8 reports through clean whether every byte converted; only then is the key written
    // alone.
    std::string utf8 = text::ToUtf8(gbk, &clean);
    if (clean) {
        line[key] = std::move(utf8);
        return;
    }
    line[key] = text::ToUtf8Lossy(gbk);
    // Example: key "name" gets its raw bytes under "name_hex", key "text" under "hex".
    line[key == "text" ? std::string("hex") : key + "_hex"] = ToHex(gbk);
}

Json TextValue(std::string_view gbk) {
    Json value = Json::object();
    PutText(value, "text", gbk);
    return value;
}

std::optional<std::string> ToGbk(const std::string& utf8) {
    bool ok = false;
    std::string gbk = text::FromUtf8(utf8, &ok);
    if (!ok) return std::nullopt;
    return gbk;
}

std::optional<std::string> CommandText(const Json& command, std::string* error) {
    // "hex" wins over "text" when both are present; error must point to a string, as it is written
    // on every failure.
    if (command.contains("hex")) {
        if (!command["hex"].is_string()) {
            *error = "hex must be a string";
            return std::nullopt;
        }
        auto bytes = FromHex(command["hex"].get<std::string>());
        if (!bytes) *error = "malformed hex";
        return bytes;
    }
    if (!command.contains("text") || !command["text"].is_string()) {
        *error = "missing text or hex";
        return std::nullopt;
    }
    auto gbk = ToGbk(command["text"].get<std::string>());
    if (!gbk) *error = "text has no GBK form";
    return gbk;
}

}  // namespace corvale::headless
