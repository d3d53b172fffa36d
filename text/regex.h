#pragma once
// Regular expressions in Perl syntax ("." crosses line breaks; ^ and $ only at the ends of the
// text). A pattern that does not compile, or a match that exceeds the engine's limits, yields
// no matches: never an exception to the caller.

#include <string>
#include <string_view>
#include <vector>

namespace corvale::text {

// Whole-match texts of the successive non-overlapping leftmost matches, in order.
std::vector<std::string> RegexMatchAll(std::string_view pattern, std::string_view text,
                                       bool caseInsensitive = false);
// text with every match removed.
std::string RegexReplaceAll(std::string_view text, std::string_view pattern);
// The announcement reduction: doctype, comments, script and style elements, tags and entities.
std::string HtmlToText(std::string_view text);

}  // namespace corvale::text
