#pragma once
// Charset conversion (iconv) and the conversion of the program's own literal texts.

#include <string>
#include <string_view>

namespace corvale::text {

// All or nothing: any invalid or unconvertible sequence gives an empty result.
std::string ConvertCharset(std::string_view bytes, const char* from, const char* to);

// The program's literal texts are written as UTF-8 in the sources; this is the one place where
// they become the GBK bytes the program works with.
std::string Gbk(std::string_view utf8Literal);
// GBK -> UTF-8 for the edges (file system, front ends, driver). Invalid bytes become U+FFFD.
std::string ToUtf8Lossy(std::string_view gbk);
// GBK -> UTF-8; ok=false when the text is not clean GBK.
std::string ToUtf8(std::string_view gbk, bool* ok = nullptr);
// UTF-8 -> GBK; ok=false when a character has no GBK form.
std::string FromUtf8(std::string_view utf8, bool* ok = nullptr);

}  // namespace corvale::text
