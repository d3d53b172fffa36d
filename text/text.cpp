#include "text/text.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>

namespace corvale::text {
namespace {

bool IsLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Bytes of the character that starts at byte index i: two for a GBK lead byte, else one.
size_t CharWidth(std::string_view text, size_t i) { return IsLeadByte(text[i]) ? 2 : 1; }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares sub with the text at index at. The window starts on a character boundary, so the
// text's own characters tell which bytes are trail bytes; only ASCII letters outside two-byte
// characters are folded.
bool MatchesAt(std::string_view text, size_t at, std::string_view sub, bool caseInsensitive) {
    if (!caseInsensitive) return text.compare(at, sub.size(), sub) == 0;
    size_t i = 0;
    while (i < sub.size()) {
        char c = text[at + i];
        if (IsLeadByte(c)) {
            if (c != sub[i]) return false;
            if (i + 1 < sub.size() && text[at + i + 1] != sub[i + 1]) return false;
            i += 2;
        } else {
            if (FoldAscii(c) != FoldAscii(sub[i])) return false;
            i += 1;
        }
    }
    return true;
}

// Calls visit(index) for every character-aligned index at or after from where sub matches;
// stops when visit returns false.
template <typename Visit>
void ForEachOccurrence(std::string_view text, std::string_view sub, size_t from,
                       bool caseInsensitive, Visit visit) {
    if (!caseInsensitive) {
        // A byte search proposes candidates (pages are megabytes; a compare at every character
        // costs several times a whole regex pass). Since every byte of 0x80 and above leads a
        // two-byte character, a candidate starts a character exactly when the run of such bytes
        // right before it, back to a known boundary, has even length. walk only moves forward,
        // so the whole search stays linear.
        size_t walk = from;
        for (size_t at = text.find(sub, from); at != std::string_view::npos;
             at = text.find(sub, at + 1)) {
            size_t run = 0;
            while (at - run > walk && IsLeadByte(text[at - run - 1])) ++run;
            const bool boundary = run % 2 == 0;
            walk = boundary ? at : at + 1;
            if (boundary && !visit(at)) return;
        }
        return;
    }
    for (size_t i = from; i + sub.size() <= text.size(); i += CharWidth(text, i)) {
        if (MatchesAt(text, i, sub, caseInsensitive) && !visit(i)) return;
    }
}

template <typename Map>
std::string MapAsciiLetters(std::string_view text, Map map) {
    std::string out(text);
    for (size_t i = 0; i < out.size(); i += CharWidth(out, i)) out[i] = map(out[i]);
    return out;
}

bool IsBlank(char c) { return c == ' '; }

}  // namespace

int FindText(std::string_view text, std::string_view sub, int start, bool caseInsensitive) {
    if (start < 1) start = 1;
    if (static_cast<size_t>(start) > text.size()) return -1;
    if (sub.empty()) return 1;
    int found = -1;
    ForEachOccurrence(text, sub, static_cast<size_t>(start - 1), caseInsensitive, [&](size_t i) {
        found = static_cast<int>(i) + 1;
        return false;
    });
    return found;
}

int FindLastText(std::string_view text, std::string_view sub, bool caseInsensitive) {
    if (text.empty()) return -1;
    if (sub.empty()) return 1;
    int found = -1;
    ForEachOccurrence(text, sub, 0, caseInsensitive, [&](size_t i) {
        found = static_cast<int>(i) + 1;
        return true;
    });
    return found;
}

bool Contains(std::string_view text, std::string_view sub, bool caseInsensitive) {
    return FindText(text, sub, 1, caseInsensitive) != -1;
}

// When the start marker is absent, p is -1 and the cut starts at position length(startMarker) - 1:
// the bytes from there up to the next end marker. Callers depend on this exact rule.
std::string TextBetween(std::string_view text, std::string_view startMarker,
                        std::string_view endMarker) {
    int p = FindText(text, startMarker);
    int s = p + static_cast<int>(startMarker.size());
    int q = FindText(text, endMarker, s);
    return Middle(text, s, q - s);
}

std::string Middle(std::string_view text, int start, int length) {
    if (start < 1 || static_cast<size_t>(start) > text.size() || length <= 0) return {};
    return std::string(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)));
}

std::string Left(std::string_view text, int count) {
    if (count <= 0) return {};
    return std::string(text.substr(0, static_cast<size_t>(count)));
}

std::string Right(std::string_view text, int count) {
    if (count <= 0) return {};
    size_t n = std::min(text.size(), static_cast<size_t>(count));
    return std::string(text.substr(text.size() - n));
}

std::string ReplaceAt(std::string_view text, int start, int length, std::string_view with) {
    size_t from = start < 1 ? 0 : std::min(text.size(), static_cast<size_t>(start - 1));
    size_t count = length < 0 ? 0 : std::min(text.size() - from, static_cast<size_t>(length));
    std::string out(text.substr(0, from));
    out += with;
    out += text.substr(from + count);
    return out;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    size_t kept = 0;
    // Occurrences are taken left to right without overlap: the walk resumes after each one.
    size_t i = 0;
    while (i + from.size() <= text.size()) {
        if (MatchesAt(text, i, from, false)) {
            out += text.substr(kept, i - kept);
            out += to;
            i += from.size();
            kept = i;
        } else {
            i += CharWidth(text, i);
        }
    }
    out += text.substr(kept);
    return out;
}

std::string ToUpperAscii(std::string_view text) {
    return MapAsciiLetters(
        text, [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
}

std::string ToLowerAscii(std::string_view text) { return MapAsciiLetters(text, FoldAscii); }

std::string RemoveSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t width = CharWidth(text, i);
        bool fullWidthBlank = width == 2 && text.substr(i, 2) == "\xA1\xA1";
        if (!IsBlank(text[i]) && !fullWidthBlank) out += text.substr(i, width);
        i += width;
    }
    return out;
}

std::string TrimSpaces(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    size_t last = text.size();
    while (last > first && IsBlank(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

std::vector<std::string> SplitText(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    if (delimiter.empty()) return {std::string(text)};
    size_t pieceStart = 0;
    size_t i = 0;
    while (i + delimiter.size() <= text.size()) {
        if (MatchesAt(text, i, delimiter, false)) {
            pieces.emplace_back(text.substr(pieceStart, i - pieceStart));
            i += delimiter.size();
            pieceStart = i;
        } else {
            i += CharWidth(text, i);
        }
    }
    // A trailing delimiter leaves an empty rest, which is not a piece.
    if (pieceStart < text.size()) pieces.emplace_back(text.substr(pieceStart));
    return pieces;
}

int ToInt(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Saturates at the int range instead of overflowing.
    const long long limit = static_cast<long long>(INT_MAX) + 1;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min(limit, value * 10 + (text[i] - '0'));
    }
    if (negative) return static_cast<int>(-value);
    return static_cast<int>(std::min(value, static_cast<long long>(INT_MAX)));
}

double ToNumber(std::string_view text) {
    // atof in the "C" locale whatever the process locale is: the decimal point is always ".".
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    std::string copy(text.substr(0, text.find('\0')));
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

std::string NumberText(double value) {
    if (value == 0) return "0";  // also -0
    char buffer[512];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return {};
    return std::string(buffer, result.ptr);
}

std::string CutAtNul(std::string_view bytes) {
    return std::string(bytes.substr(0, bytes.find('\0')));
}

}  // namespace corvale::text
