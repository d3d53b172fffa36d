#include "platform/desktop/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <vector>

#include "platform/desktop/files.h"

namespace corvale::desktop {
namespace {

namespace fs = std::filesystem;

enum class ReadResult { Read, Missing, Failed };

// Only a regular file (or a symbolic link to one) is read: a FIFO would keep the reader waiting
// for a writer, and a device such as /dev/zero never ends. A FIFO is opened without waiting and
// then refused like any other special file. -1 with *result set when nothing may be read.
int OpenRegularFile(const fs::path& file, ReadResult* result) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *result = errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *result = ReadResult::Failed;
        return -1;
    }
    return fd;
}

// Hands each run of bytes the file holds to take until it returns false or the file ends.
ReadResult ReadFileInRuns(const fs::path& file, const std::function<bool(std::string_view)>& take) {
    ReadResult result = ReadResult::Read;
    int fd = OpenRegularFile(file, &result);
    if (fd < 0) return result;
    char buffer[8192];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno != EINTR) {
            result = ReadResult::Failed;
            break;
        }
        if (got > 0 && !take(std::string_view(buffer, static_cast<size_t>(got)))) break;
    }
    ::close(fd);
    return result;
}

ReadResult ReadWholeFile(const fs::path& file, std::string& bytes) {
    return ReadFileInRuns(file, [&bytes](std::string_view run) {
        bytes.append(run);
        return true;
    });
}

// A line is looked at up to this many bytes: far more than any section, key or value the rule
// can give back, and a bound on what a file of one endless line makes the reader hold.
constexpr size_t kMaxLineBytes = 1 << 20;

// Hands the text of each line (without its line end: CR LF, LF or CR), as far as
// kMaxLineBytes, to visit until it returns false; the file is read no further than that.
ReadResult ForEachLine(const fs::path& file, const std::function<bool(std::string_view)>& visit) {
    std::string line;
    bool afterCr = false;  // an LF right after a CR belongs to the same line end
    bool going = true;
    ReadResult result = ReadFileInRuns(file, [&](std::string_view run) {
        for (char c : run) {
            if (afterCr && c == '\n') {
                afterCr = false;
                continue;
            }
            afterCr = c == '\r';
            if (c == '\r' || c == '\n') {
                going = visit(line);
                line.clear();
                if (!going) return false;
            } else if (line.size() < kMaxLineBytes) {
                line += c;
            }
        }
        return true;
    });
    if (result == ReadResult::Read && going && !line.empty()) visit(line);
    return result;
}

// One line of the file as byte offsets: its text is [begin, textEnd), its line end (CR LF,
// LF or CR, none on an unfinished last line) runs to `end`.
struct Line {
    size_t begin;
    size_t textEnd;
    size_t end;
};

std::vector<Line> SplitLines(std::string_view bytes) {
    std::vector<Line> lines;
    size_t begin = 0;
    while (begin < bytes.size()) {
        size_t textEnd = bytes.find_first_of("\r\n", begin);
        if (textEnd == std::string_view::npos) {
            lines.push_back({begin, bytes.size(), bytes.size()});
            break;
        }
        size_t end = textEnd + 1;
        if (bytes[textEnd] == '\r' && end < bytes.size() && bytes[end] == '\n') {
            ++end;
        }
        lines.push_back({begin, textEnd, end});
        begin = end;
    }
    return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII letters match in either case; a GBK character (lead byte 0x81..0xFE and the byte
// after it) must match exactly, since its second byte may look like an ASCII letter.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto byte = static_cast<unsigned char>(a[i]);
        if (byte >= 0x81 && byte <= 0xFE && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) {
                return false;
            }
            ++i;
        } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<std::string_view> SectionName(std::string_view lineText) {
    std::string_view text = TrimBlanks(lineText);
    if (!text.starts_with('[')) {
        return std::nullopt;
    }
    text.remove_prefix(1);
    return TrimBlanks(text.substr(0, text.find(']')));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;  // everything after the first "=", untrimmed
};

std::optional<KeyLine> ParseKeyLine(std::string_view lineText) {
    size_t equals = lineText.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    return KeyLine{TrimBlanks(lineText.substr(0, equals)), lineText.substr(equals + 1)};
}

// Where a section and a key are found in the file's lines.
struct Location {
    std::optional<size_t> section;  // index of the section's header line
    std::optional<size_t> key;      // index of the key's line in that section
    size_t lastFilledLine = 0;      // last non-blank line of the section (its header at least)
};

Location Locate(std::string_view bytes, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
    Location location;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view text = bytes.substr(lines[i].begin, lines[i].textEnd - lines[i].begin);
        if (auto name = SectionName(text)) {
            if (location.section) {
                break;  // the section ended
            }
            if (SameName(*name, section)) {
                location.section = i;
                location.lastFilledLine = i;
            }
            continue;
        }
        if (!location.section) {
            continue;
        }
        if (!TrimBlanks(text).empty()) {
            location.lastFilledLine = i;
        }
        if (auto keyLine = ParseKeyLine(text); keyLine && SameName(keyLine->key, key)) {
            location.key = i;
            break;
        }
    }
    return location;
}

bool HoldsLineBreakOrZero(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool EnclosedInQuotes(std::string_view value) {
    return value.size() >= 2 && value.front() == value.back() &&
           (value.front() == '"' || value.front() == '\'');
}

// What reading does to the text after "=".
std::string_view ReadValue(std::string_view raw) {
    raw = raw.substr(0, raw.find('\0'));
    raw = TrimBlanks(raw);
    if (EnclosedInQuotes(raw)) {
        raw = raw.substr(1, raw.size() - 2);
    }
    return raw;
}

// The inverse of ReadValue for every value without a zero byte or line break.
std::string WrittenValue(std::string_view value) {
    bool altered = EnclosedInQuotes(value) ||
                   (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back())));
    return altered ? "\"" + std::string(value) + "\"" : std::string(value);
}

}  // namespace

std::string ReadProfileString(const fs::path& file, std::string_view section, std::string_view key,
                              std::string_view defaultValue, size_t bufferSize) {
    // The file is read line by line, and only as far as the rule looks: up to the key's line, or
    // the end of the first section of that name.
    bool inSection = false;
    std::optional<std::string> found;
    ForEachLine(file, [&](std::string_view text) {
        if (auto name = SectionName(text)) {
            if (inSection) return false;  // the section ended without the key
            inSection = SameName(*name, section);
            return true;
        }
        if (!inSection) return true;
        if (auto keyLine = ParseKeyLine(text); keyLine && SameName(keyLine->key, key)) {
            found = std::string(ReadValue(keyLine->value));
            return false;
        }
        return true;
    });
    std::string_view result = found ? std::string_view(*found) : defaultValue;
    result = result.substr(0, result.find('\0'));
    if (bufferSize == 0) {
        return {};
    }
    return std::string(result.substr(0, bufferSize - 1));
}

bool WriteProfileString(const fs::path& file, std::string_view section, std::string_view key,
                        std::string_view value) {
    if (section.empty() || key.empty() || HoldsLineBreakOrZero(section) ||
        HoldsLineBreakOrZero(key) || HoldsLineBreakOrZero(value) ||
        section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
        TrimBlanks(key) != key || TrimBlanks(section) != section || key.starts_with('[')) {
        // Reading trims a section name, and takes a line that starts with "[" for a section:
        // such a name would be written where reading never finds it.
        return false;
    }
    std::string bytes;
    if (ReadWholeFile(file, bytes) == ReadResult::Failed) {
        return false;  // never replace a file that could not be read
    }
    const std::vector<Line> lines = SplitLines(bytes);
    const Location location = Locate(bytes, lines, section, key);
    const std::string keyLine = std::string(key) + "=" + WrittenValue(value);

    if (location.key) {
        const Line& line = lines[*location.key];
        bytes.replace(line.begin, line.textEnd - line.begin, keyLine);
    } else if (location.section) {
        const Line& last = lines[location.lastFilledLine];
        std::string insert = (last.end == last.textEnd ? "\r\n" : "") + keyLine + "\r\n";
        bytes.insert(last.end, insert);
    } else {
        if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') {
            bytes += "\r\n";
        }
        bytes += "[" + std::string(section) + "]\r\n" + keyLine + "\r\n";
    }
    return WriteFileAtomically(file, bytes);
}

}  // namespace corvale::desktop
