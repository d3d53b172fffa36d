#pragma once
// Helpers of the regex search in regex.cpp (not part of the text API): the literal runs that
// every match of a pattern needs, and a scan that keeps their positions in a text.
//
// The client's patterns are chains of literals joined by lazy any-runs ("literal .*? literal
// .*? ..."). Boost.Regex backtracks through such a chain at every opening literal before it
// gives up on a page that lacks a later literal, which costs time quadratic (or worse) in the
// page size. Checking that the literal runs still occur in order in the rest of the text stops
// the search at once instead, and keeps the whole search linear.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvale::text {

// Tells whether byte indexes of a GBK text are character boundaries. Queries must come with
// non-decreasing indexes: the walk over the text is done once. Only well-formed two-byte
// characters (lead 0x81-0xFE, trail 0x40-0xFE other than 0x7F) hide their second byte: after a
// stray lead byte (a name cut in the middle of a character) or the one-byte euro sign 0x80, the
// next byte is a boundary, so a "<" there still starts a tag, as it does for the engine.
class CharBoundaries {
public:
    explicit CharBoundaries(std::string_view text) : text_(text) {}
    bool IsBoundary(size_t index);

private:
    size_t CharLength(size_t i) const;

    std::string_view text_;
    size_t next_ = 0;  // a boundary; none lies between the last query and next_
};

// The literal runs of a pattern made only of literal characters and quantified dots.
struct LiteralChain {
    std::vector<std::string> runs;  // in pattern order, never empty strings
    bool startsWithRun = false;     // every match begins with runs.front()
    // Every gap is a lazy any-run ".*?": a match is then the runs at their earliest places.
    bool lazyGapsOnly = true;

    // nullopt when the pattern holds anything else (groups, classes, alternation, anchors,
    // quantified literals, letter escapes) or no literal at all: then nothing is known.
    static std::optional<LiteralChain> FromPattern(std::string_view pattern);
};

// Finds, for a rising start index, where the runs of a chain occur in order in a text. Each
// run's position only moves forward, so all queries on one text together cost linear time.
class ChainScanner {
public:
    // alignFirst: the first run must start on a character boundary (it is where a match starts).
    ChainScanner(const LiteralChain& chain, std::string_view text, bool caseInsensitive,
                 bool alignFirst);

    // Index of the earliest occurrence of the first run at or after from that the other runs
    // follow in order, or npos when there is none (then there is none for any later from
    // either). from must not decrease between calls.
    size_t FirstRunFrom(size_t from);
    // After FirstRunFrom found a start: the end of the last run's earliest occurrence after it.
    size_t ChainEnd() const { return found_.back() + chain_.runs.back().size(); }

    static constexpr size_t npos = std::string_view::npos;

private:
    size_t Find(size_t run, size_t from) const;
    size_t FindAligned(size_t from);

    const LiteralChain& chain_;
    std::string_view text_;
    bool caseInsensitive_;
    bool alignFirst_;
    CharBoundaries boundaries_;
    std::vector<size_t> found_;  // last found index of each run; npos before the first search
    bool exhausted_ = false;
};

}  // namespace corvale::text
