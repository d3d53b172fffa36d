/*
 * Writes warning and error lines to a size-capped file that several processes may share, and
 * prepares addresses for that file. Open and Close set the module's options and open flag under
 * one mutex. Write takes the same mutex and builds one line from timestamp, program, process id,
 * level, place and text. It then makes the folder, rotates when the line would overflow, and
 * appends the line in a single write to a file it opens and closes each time. RedactUrl uses none
 * of that state.
 */
#include "text/support_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <system_error>

namespace corvale::supportlog {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRedacted = "***";

// Orders threads of this process only; other processes writing the same file are not coordinated,
// so each line relies on being one O_APPEND write.
std::mutex mutex;  // guards options and the file's rotation
Options options;
bool isOpen = false;

// Local time with a numeric UTC offset; the 24 characters of the result fit the 32-byte buffer.
std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S%z", &local);
    return text;
}

// One line per entry: line breaks and other control bytes in a text become blanks.
void AppendOneLine(std::string& line, std::string_view text) {
    // Bytes 0x00 to 0x1f and 0x7f become blanks; GBK bytes of 0x80 and above pass unchanged, so no
    // two-byte character is split.
    for (char c : text) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
}

// For a file corvale.log and number 2 this gives corvale.log.2.
fs::path Rotated(int number) {
    return fs::path(options.file.string() + "." + std::to_string(number));
}

void RotateIfFull(std::uintmax_t adding) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(options.file, error);
    // An unreadable size, for instance when the file does not exist yet, means no rotation. With
    // maxBytes 1048576, size 1048500 and a 100-byte line, 1048600 exceeds the limit and the files
    // rotate.
    if (error || size + adding <= options.maxBytes) return;
    // With no rotated copies kept, the full file is deleted and the open in Write starts a new
    // one.
    if (options.keptFiles < 1) {
        fs::remove(options.file, error);
        return;
    }
    fs::remove(Rotated(options.keptFiles), error);
    // Renames from the highest number down, so each copy moves before its target name is reused.
    // With keptFiles 2, .2 is removed, .1 becomes .2 and the file becomes .1.
    for (int number = options.keptFiles - 1; number >= 1; --number)
        fs::rename(Rotated(number), Rotated(number + 1), error);
    fs::rename(options.file, Rotated(1), error);
}

// Runs before every line but returns at once when the folder exists; only a folder it had to
// create is set to owner-only access.
void MakeFolder() {
    const fs::path folder = options.file.parent_path();
    std::error_code error;
    if (folder.empty() || fs::is_directory(folder, error)) return;
    fs::create_directories(folder, error);
    ::chmod(folder.c_str(), 0700);
}

void Write(std::string_view level, std::string_view where, std::string_view text) {
    std::lock_guard lock(mutex);
    if (!isOpen) return;
    std::string line = Timestamp() + " " + options.program + "[" + std::to_string(::getpid()) +
                       "] " + std::string(level) + " " + std::string(where) + ": ";
    AppendOneLine(line, text);
    line += '\n';
    MakeFolder();
    RotateIfFull(line.size());
    const int fd =
        ::open(options.file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;  // nowhere to tell: the log is what tells
    ssize_t written;
    // Repeats the write only when a signal interrupted it before any byte went out.
    do {
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    ::close(fd);
}

// Bytes 0x21 to 0x7e pass; others become %XX in upper-case hex, e.g. a blank becomes %20.
void AppendEscaped(std::string& out, std::string_view part) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : part) {
        if (c > 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
}

// "a=1&b&c=2" -> "a=***&b&c=***"
void AppendRedactedQuery(std::string& out, std::string_view query) {
    // Keys are copied escaped and values are never copied; a key without "=" stays bare, and an
    // empty query appends nothing.
    while (true) {
        const size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        const size_t equals = pair.find('=');
        AppendEscaped(out, pair.substr(0, equals));
        if (equals != std::string_view::npos) out += "=" + std::string(kRedacted);
        if (end == std::string_view::npos) return;
        out += '&';
        query.remove_prefix(end + 1);
    }
}

}  // namespace

void Open(Options newOptions) {
    std::lock_guard lock(mutex);
    options = std::move(newOptions);
    // An empty path leaves the log closed, so every later line is dropped.
    isOpen = !options.file.empty();
}

void Close() {
    std::lock_guard lock(mutex);
    isOpen = false;
}

void Warning(std::string_view where, std::string_view text) { Write("warning", where, text); }

void Error(std::string_view where, std::string_view text) { Write("error", where, text); }

std::string RedactUrl(std::string_view url) {
    std::string out;
    const size_t fragment = url.find('#');
    std::string_view rest = url.substr(0, fragment);

    // User name and password: between "//" and the "@" before the path.
    const size_t scheme = rest.find("://");
    if (scheme != std::string_view::npos) {
        const size_t authority = scheme + 3;
        const size_t pathStart = rest.find_first_of("/?", authority);
        // Takes the last "@" before the path, so a password that holds "@" is hidden whole.
        const size_t at = rest.substr(0, pathStart).rfind('@');
        AppendEscaped(out, rest.substr(0, authority));
        // An "@" before the "://" does not count as user information.
        if (at != std::string_view::npos && at >= authority) {
            out += std::string(kRedacted) + "@";
            rest.remove_prefix(at + 1);
        } else {
            rest.remove_prefix(authority);
        }
    }
    const size_t query = rest.find('?');
    AppendEscaped(out, rest.substr(0, query));
    if (query != std::string_view::npos) {
        out += '?';
        AppendRedactedQuery(out, rest.substr(query + 1));
    }
    if (fragment != std::string_view::npos) out += "#" + std::string(kRedacted);
    return out;
}

}  // namespace corvale::supportlog
