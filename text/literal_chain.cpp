#include "text/literal_chain.h"

#include <cstring>

namespace corvale::text {
namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsQuantifier(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

// A backslash before ASCII punctuation stands for that character, except for the few escapes
// Boost gives a meaning of their own (word and buffer boundaries).
bool IsLiteralEscape(char c) {
    auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && !IsAsciiAlnum(c) && !std::strchr("<>`'", c);
}

// Length of the quantifier at pattern[i] (0 when there is none), or npos when it is malformed.
size_t QuantifierLength(std::string_view pattern, size_t i) {
    if (i >= pattern.size() || !IsQuantifier(pattern[i])) return 0;
    size_t length = 1;
    if (pattern[i] == '{') {
        size_t close = pattern.find('}', i);
        if (close == std::string_view::npos) return std::string_view::npos;
        std::string_view inside = pattern.substr(i + 1, close - i - 1);
        bool digitsAndComma = !inside.empty() && inside.front() != ',' &&
                              inside.find_first_not_of("0123456789,") == std::string_view::npos &&
                              inside.find(',') == inside.rfind(',');
        if (!digitsAndComma) return std::string_view::npos;
        length = close - i + 1;
    }
    // A lazy or possessive mark after the quantifier.
    if (i + length < pattern.size() && (pattern[i + length] == '?' || pattern[i + length] == '+')) {
        ++length;
    }
    return length;
}

}  // namespace

bool CharBoundaries::IsBoundary(size_t index) {
    // A byte below 0x40 is never the second byte of a character, so the byte after it starts
    // one: the walk restarts after the last such byte before index instead of stepping over
    // every character of a page (HTML has one every few bytes).
    size_t restart = index;
    while (restart > next_ && static_cast<unsigned char>(text_[restart - 1]) >= 0x40) --restart;
    if (restart > next_) next_ = restart;
    while (next_ < index) next_ += CharLength(next_);
    return next_ == index;
}

size_t CharBoundaries::CharLength(size_t i) const {
    auto lead = static_cast<unsigned char>(text_[i]);
    if (lead < 0x81 || lead == 0xFF || i + 1 >= text_.size()) return 1;
    auto trail = static_cast<unsigned char>(text_[i + 1]);
    return trail >= 0x40 && trail != 0x7F && trail != 0xFF ? 2 : 1;
}

std::optional<LiteralChain> LiteralChain::FromPattern(std::string_view pattern) {
    LiteralChain chain;
    std::string run;
    bool anyGap = false;
    auto endRun = [&] {
        if (run.empty()) return;
        if (chain.runs.empty()) chain.startsWithRun = !anyGap;
        chain.runs.push_back(std::move(run));
        run.clear();
    };
    for (size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        if (c == '.') {
            size_t quantifier = QuantifierLength(pattern, i + 1);
            if (quantifier == std::string_view::npos) return std::nullopt;
            if (pattern.substr(i + 1, quantifier) != "*?") chain.lazyGapsOnly = false;
            endRun();
            anyGap = true;
            i += 1 + quantifier;
            continue;
        }
        char literal = c;
        size_t width = 1;
        if (c == '\\') {
            if (i + 1 >= pattern.size() || !IsLiteralEscape(pattern[i + 1])) return std::nullopt;
            literal = pattern[i + 1];
            width = 2;
        } else if (std::strchr("^$|()[]{}*+?", c) && c != '\0') {
            return std::nullopt;
        }
        // A quantified literal is not required as written; such patterns are left to Boost.
        if (QuantifierLength(pattern, i + width) != 0) return std::nullopt;
        run += literal;
        i += width;
    }
    endRun();
    if (chain.runs.empty()) return std::nullopt;
    return chain;
}

ChainScanner::ChainScanner(const LiteralChain& chain, std::string_view text, bool caseInsensitive,
                           bool alignFirst)
    : chain_(chain),
      text_(text),
      caseInsensitive_(caseInsensitive),
      alignFirst_(alignFirst),
      boundaries_(text),
      found_(chain.runs.size(), npos) {}

size_t ChainScanner::FirstRunFrom(size_t from) {
    if (exhausted_) return npos;
    size_t lower = from;
    for (size_t run = 0; run < chain_.runs.size(); ++run) {
        // The last position is still the earliest at or after lower when it is not before it:
        // lower never decreases.
        if (found_[run] == npos || found_[run] < lower) {
            found_[run] = run == 0 && alignFirst_ ? FindAligned(lower) : Find(run, lower);
            if (found_[run] == npos) {
                exhausted_ = true;
                return npos;
            }
        }
        lower = found_[run] + chain_.runs[run].size();
    }
    return found_[0];
}

size_t ChainScanner::Find(size_t run, size_t from) const {
    const std::string& literal = chain_.runs[run];
    if (!caseInsensitive_) return text_.find(literal, from);
    // Byte-wise ASCII folding, as the regex engine compares in the classic locale.
    for (size_t i = from; i + literal.size() <= text_.size(); ++i) {
        size_t k = 0;
        while (k < literal.size() && FoldAscii(text_[i + k]) == FoldAscii(literal[k])) ++k;
        if (k == literal.size()) return i;
    }
    return npos;
}

size_t ChainScanner::FindAligned(size_t from) {
    for (size_t at = Find(0, from); at != npos; at = Find(0, at + 1)) {
        if (boundaries_.IsBoundary(at)) return at;
    }
    return npos;
}

}  // namespace corvale::text
