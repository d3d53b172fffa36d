#include "platform/desktop/profile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/desktop/files.h"

namespace corvale::desktop {
namespace {

namespace fs = std::filesystem;

enum class ReadResult { Read, Missing, Failed };

ReadResult ReadWholeFile(const fs::path& file, std::string& bytes) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    char buffer[8192];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno != EINTR) {
            ::close(fd);
            return ReadResult::Failed;
        }
        if (got > 0) {
            bytes.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    return ReadResult::Read;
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
    std::string bytes;
    std::string_view result = defaultValue;
    if (ReadWholeFile(file, bytes) == ReadResult::Read) {
        std::vector<Line> lines = SplitLines(bytes);
        Location location = Locate(bytes, lines, section, key);
        if (location.key) {
            const Line& line = lines[*location.key];
            std::string_view text(bytes.data() + line.begin, line.textEnd - line.begin);
            result = ReadValue(ParseKeyLine(text)->value);
        }
    }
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
