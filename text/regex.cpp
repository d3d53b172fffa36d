#include "text/regex.h"

#include <boost/regex.hpp>

#include <exception>
#include <locale>
#include <optional>
#include <utility>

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

// Index of the first character boundary at or after index, walking GBK characters from a
// boundary known to lie at or before it. Calls must come with non-decreasing indexes.
class CharBoundaries {
public:
    explicit CharBoundaries(std::string_view text) : text_(text) {}
    bool IsBoundary(size_t index) {
        while (next_ < index) next_ += static_cast<unsigned char>(text_[next_]) >= 0x80 ? 2 : 1;
        return next_ == index;
    }

private:
    std::string_view text_;
    size_t next_ = 0;
};

// The successive non-overlapping leftmost matches, as spans, or nullopt when the pattern does
// not compile or the engine gives up on the text.
std::optional<std::vector<Span>> FindMatches(std::string_view pattern, std::string_view text,
                                             bool caseInsensitive) {
    std::optional<boost::regex> re = Compile(pattern, caseInsensitive);
    if (!re) return std::nullopt;
    std::vector<Span> spans;
    const char* const base = text.data();
    const char* const end = base + text.size();
    CharBoundaries boundaries(text);
    const char* from = base;
    boost::match_flag_type flags = boost::match_default;
    try {
        boost::cmatch match;
        while (from <= end && boost::regex_search(from, end, match, *re, flags, base)) {
            size_t begin = static_cast<size_t>(match[0].first - base);
            // A match never starts on the second byte of a two-byte character.
            if (!boundaries.IsBoundary(begin)) {
                from = match[0].first + 1;
                flags = boost::match_default;
                continue;
            }
            spans.emplace_back(begin, static_cast<size_t>(match[0].second - base));
            from = match[0].second;
            // After an empty match the next one may not be empty at the same place.
            flags = match.length(0) == 0 ? boost::regex_constants::match_not_initial_null : boost::match_default;
        }
    } catch (const std::exception&) {
        // Complexity and memory limits of the engine are raised while matching.
        return std::nullopt;
    }
    return spans;
}

}  // namespace

std::vector<std::string> RegexMatchAll(std::string_view pattern, std::string_view text,
                                       bool caseInsensitive) {
    std::vector<std::string> matches;
    if (auto spans = FindMatches(pattern, text, caseInsensitive)) {
        for (const Span& span : *spans) {
            matches.emplace_back(text.substr(span.first, span.second - span.first));
        }
    }
    return matches;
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
        "<!DOCTYPE.*?>",                 // document type declaration
        "<!--.*?-->",                    // comments, also over several lines
        "<script.*?>.*?<\\/script>",     // script elements with their content
        "<style.*?>.*?<\\/style>",       // style elements with their content
        "<.*?>",                         // every remaining tag
        "&.{1,5};|&#.{1,5};",            // character entities, removed, not decoded
    };
    std::string result(text);
    for (const char* pattern : kPatterns) result = RegexReplaceAll(result, pattern);
    return result;
}

}  // namespace corvale::text
