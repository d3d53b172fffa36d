#pragma once
// Regular expressions in Perl syntax ("." crosses line breaks; ^ and $ only at the ends of the
// text). A pattern that does not compile, or a match that exceeds the engine's limits, yields
// no matches: never an exception to the caller.
//
// Patterns and texts are GBK bytes and are matched byte by byte ("." is one byte); a match never
// starts on the second byte of a two-byte character. Every call compiles its own pattern, so the
// functions are thread-safe. On a page that cannot match a pattern of literals joined by
// any-runs (the client's patterns), the search ends in time linear in the page size.

#include <string>
#include <string_view>
#include <vector>

namespace corvale::text {

// Whole-match texts of the successive non-overlapping leftmost matches, in order.
std::vector<std::string> RegexMatchAll(std::string_view pattern, std::string_view text,
                                       bool caseInsensitive = false);
// The same matches as views into text, valid as long as text is: a large page is read without
// a copy of every match.
std::vector<std::string_view> RegexMatchViews(std::string_view pattern, std::string_view text,
                                              bool caseInsensitive = false);
// text with every match removed; the text unchanged when the pattern does not compile or the
// engine gives up.
std::string RegexReplaceAll(std::string_view text, std::string_view pattern);
// The announcement reduction: doctype, comments, script and style elements, tags and entities
// (removed, not decoded), each removed case-sensitively; line breaks stay where they were.
std::string HtmlToText(std::string_view text);

}  // namespace corvale::text
