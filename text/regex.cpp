#include "text/regex.h"

#include <boost/regex.hpp>
#include <exception>
#include <locale>
#include <optional>
#include <utility>

#include "text/literal_chain.h"

namespace corvale::text {
namespace {

using Span = std::pair<size_t, size_t>;  // [begin, end) byte indexes of one whole match

std::optional<boost::regex> Compile(std::string_view pattern, bool caseInsensitive) {
    auto flags = boost::regex::perl | boost::regex::mod_s | boost::regex::no_mod_m;
    if (caseInsensitive) flags |= boost::regex::icase;
    try {
        boost::regex re;
        // The classic locale: case folding touches ASCII letters only, whatever the process
        // locale is.
        re.imbue(std::locale::classic());
        re.assign(pattern.begin(), pattern.end(), flags);
        return re;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Searches leftmost match after leftmost match, as Boost's own iterator does, and skips a match
// that starts on the second byte of a two-byte character. With a scanner, the search ends as
// soon as the literals the pattern needs no longer occur in order in the rest of the text.
std::vector<Span> SearchSuccessively(const boost::regex& re, std::string_view text,
                                     ChainScanner* scanner) {
    std::vector<Span> spans;
    const char* const base = text.data();
    const char* const end = base + text.size();
    CharBoundaries boundaries(text);
    const char* from = base;
    boost::match_flag_type flags = boost::match_default;
    boost::cmatch match;
    while (from <= end) {
        if (scanner && scanner->FirstRunFrom(from - base) == ChainScanner::npos) break;
        if (!boost::regex_search(from, end, match, re, flags, base)) break;
        size_t begin = static_cast<size_t>(match[0].first - base);
        if (!boundaries.IsBoundary(begin)) {
            from = match[0].first + 1;
            flags = boost::match_default;
            continue;
        }
        spans.emplace_back(begin, static_cast<size_t>(match[0].second - base));
        from = match[0].second;
        // After an empty match the next one may not be empty at the same place.
        flags = match.length(0) == 0 ? boost::regex_constants::match_not_initial_null
                                     : boost::match_default;
    }
    return spans;
}

// For a pattern that begins with a literal run: every match starts at an occurrence of that run
// which the pattern's other runs follow in order, so only those places are tried, each with a
// match anchored there. A chain of lazy any-runs always matches at the first such place, so the
// engine never backtracks over a page that cannot match. When every gap is lazy, the engine's
// match is the runs at their earliest places after the start, which the scanner has already
// found, so the engine is not asked at all (it would double the cost of reading a page).
std::vector<Span> MatchAtChainStarts(const boost::regex& re, std::string_view text,
                                     const LiteralChain& chain, ChainScanner& scanner) {
    std::vector<Span> spans;
    const char* const base = text.data();
    const char* const end = base + text.size();
    boost::cmatch match;
    size_t from = 0;
    for (size_t start; (start = scanner.FirstRunFrom(from)) != ChainScanner::npos;) {
        if (chain.lazyGapsOnly) {
            spans.emplace_back(start, scanner.ChainEnd());
            from = spans.back().second;
        } else if (boost::regex_search(base + start, end, match, re, boost::match_continuous, base)) {
            // Never empty: it begins with the first run.
            spans.emplace_back(start, static_cast<size_t>(match[0].second - base));
            from = spans.back().second;
        } else {
            from = start + 1;
        }
    }
    return spans;
}

// The successive non-overlapping leftmost matches, as spans, or nullopt when the pattern does
// not compile or the engine gives up on the text.
std::optional<std::vector<Span>> FindMatches(std::string_view pattern, std::string_view text,
                                             bool caseInsensitive) {
    std::optional<boost::regex> re = Compile(pattern, caseInsensitive);
    if (!re) return std::nullopt;
    std::optional<LiteralChain> chain = LiteralChain::FromPattern(pattern);
    try {
        if (!chain) return SearchSuccessively(*re, text, nullptr);
        ChainScanner scanner(*chain, text, caseInsensitive, chain->startsWithRun);
        if (chain->startsWithRun) return MatchAtChainStarts(*re, text, *chain, scanner);
        return SearchSuccessively(*re, text, &scanner);
    } catch (const std::exception&) {
        // The engine raises its complexity and memory limits while matching.
        return std::nullopt;
    }
}

}  // namespace

std::vector<std::string_view> RegexMatchViews(std::string_view pattern, std::string_view text,
                                              bool caseInsensitive) {
    std::vector<std::string_view> matches;
    if (auto spans = FindMatches(pattern, text, caseInsensitive)) {
        matches.reserve(spans->size());
        for (const Span& span : *spans) {
            matches.push_back(text.substr(span.first, span.second - span.first));
        }
    }
    return matches;
}

std::vector<std::string> RegexMatchAll(std::string_view pattern, std::string_view text,
                                       bool caseInsensitive) {
    const std::vector<std::string_view> views = RegexMatchViews(pattern, text, caseInsensitive);
    return std::vector<std::string>(views.begin(), views.end());
}

std::string RegexReplaceAll(std::string_view text, std::string_view pattern) {
    auto spans = FindMatches(pattern, text, false);
    if (!spans) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t kept = 0;
    for (const Span& span : *spans) {
        out += text.substr(kept, span.first - kept);
        kept = span.second;
    }
    out += text.substr(kept);
    return out;
}

std::string HtmlToText(std::string_view text) {
    static const char* const kPatterns[] = {
        "<!DOCTYPE.*?>",              // document type declaration
        "<!--.*?-->",                 // comments, also over several lines
        "<script.*?>.*?<\\/script>",  // script elements with their content
        "<style.*?>.*?<\\/style>",    // style elements with their content
        "<.*?>",                      // every remaining tag
        "&.{1,5};|&#.{1,5};",         // character entities: removed, not decoded
    };
    std::string result(text);
    for (const char* pattern : kPatterns) result = RegexReplaceAll(result, pattern);
    return result;
}

}  // namespace corvale::text
