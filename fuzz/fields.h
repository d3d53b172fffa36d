#pragma once
// The texts of the client's window definitions as the program holds them (GBK): the patterns and
// markers of the hidden fields that the page readers are given.

#include <string>
#include <string_view>

namespace corvale::fuzz {

// The initial text of control `control` of window `window`; aborts when there is none, so a
// renamed field shows at once instead of fuzzing with an empty pattern.
std::string Field(std::string_view window, std::string_view control);

}  // namespace corvale::fuzz
