#pragma once
// Values a member typed, as they go into a form body (key=value pairs joined by "&"), which the
// service reads as an HTML form (application/x-www-form-urlencoded).

#include <string>
#include <string_view>

namespace corvale::net {

// The typed value with the bytes that would change the form's meaning percent-encoded: "%",
// "&", "+", "=" and "#" ("a&b" would end the value at "a", "+" would arrive as a blank). Every
// other byte (GBK or UTF-8 text, blanks, line breaks) goes as it is, as the service has always
// received it. None of the five is ever the second byte of a GBK character.
std::string FormValue(std::string_view typed);

}  // namespace corvale::net
