#pragma once
// Charset conversion (iconv) and the conversion of the program's own literal texts.
// Every function is thread-safe: each call opens its own converter.

#include <string>
#include <string_view>

namespace corvale::text {

// All or nothing: any invalid or unconvertible sequence gives an empty result, as does an
// unknown charset name or an empty input. The output buffer grows in bounded steps, so no input
// makes the conversion run on or grow without limit.
std::string ConvertCharset(std::string_view bytes, const char* from, const char* to);

// The program's literal texts are written as UTF-8 in the sources; this is the one place where
// they become the GBK bytes the program works with. A literal without a GBK form is a
// programming error: debug builds abort with a message; release builds put "?" for the character.
std::string Gbk(std::string_view utf8Literal);
// GBK -> UTF-8 for the edges (file system, front ends, driver). Invalid bytes become U+FFFD.
std::string ToUtf8Lossy(std::string_view gbk);
// GBK -> UTF-8; empty text and ok=false when the text is not clean GBK.
std::string ToUtf8(std::string_view gbk, bool* ok = nullptr);
// UTF-8 -> GBK; empty text and ok=false when the text is not valid UTF-8 or a character has no
// GBK form.
std::string FromUtf8(std::string_view utf8, bool* ok = nullptr);

}  // namespace corvale::text
