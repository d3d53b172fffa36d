/*
 * Decodes HTML character references in GBK text. A byte scan finds each "&", takes an optional "#"
 * and a bounded run of ASCII letters and digits, and needs a ";" right after them. Decoded turns
 * that body into a code point, through libxml2's entity table or by reading the number, then into
 * UTF-8 and through FromUtf8 into GBK. Output is never scanned again, so "&amp;lt;" gives "&lt;"
 * and not "<".
 */
#include "text/html_references.h"

#include <libxml/HTMLparser.h>

#include <optional>

#include "text/charset.h"

namespace corvale::text {
namespace {

// Longer than any reference's name or number; a ";" further away ends no reference.
constexpr size_t kMaxReferenceLength = 32;
constexpr char32_t kNoBreakSpace = 0xA0;

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "#20320" or "#x4F60" (without "&" and ";"): the code point, if it is one.
std::optional<char32_t> NumericReference(std::string_view body) {
    // Drops the "#" that Decoded already checked for.
    body.remove_prefix(1);
    int base = 10;
    if (!body.empty() && (body.front() == 'x' || body.front() == 'X')) {
        base = 16;
        body.remove_prefix(1);
    }
    // At most eight digits keeps value within char32_t: 0xFFFFFFFF and 99999999 both fit.
    if (body.empty() || body.size() > 8) return std::nullopt;
    char32_t value = 0;
    for (char c : body) {
        // A byte that is not a digit maps to base, so the check below rejects it, as it does "a"
        // in a decimal number.
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : base;
        if (digit >= base) return std::nullopt;
        value = value * base + digit;
    }
    // Zero, values past U+10FFFF and surrogates are not characters; the reference stays as
    // written.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return value;
}

std::optional<char32_t> NamedReference(const std::string& name) {
    const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()));
    if (!entity) return std::nullopt;
    return static_cast<char32_t>(entity->value);
}

// Input is at most U+10FFFF and never a surrogate. For example, U+4F60 gives E4 BD A0.
std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The GBK bytes of the reference "&" + body + ";"; nullopt when it stays as it is.
std::optional<std::string> Decoded(std::string_view body) {
    // body is never empty here, because the caller checks that before calling.
    const std::optional<char32_t> character =
        body.front() == '#' ? NumericReference(body) : NamedReference(std::string(body));
    if (!character) return std::nullopt;
    if (*character == kNoBreakSpace) return std::string(" ");
    bool ok = false;
    std::string gbk = FromUtf8(Utf8(*character), &ok);
    // A character without a GBK form leaves the reference as text.
    if (!ok) return std::nullopt;
    return gbk;
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view gbkText) {
    // "&" and ";" are never the second byte of a GBK character, and a reference's body is ASCII:
    // a byte-wise scan cannot cut a character in two.
    std::string out;
    out.reserve(gbkText.size());
    size_t at = 0;
    while (at < gbkText.size()) {
        const size_t amp = gbkText.find('&', at);
        if (amp == std::string_view::npos) break;
        out.append(gbkText.substr(at, amp - at));
        size_t end = amp + 1;
        if (end < gbkText.size() && gbkText[end] == '#') ++end;
        // The length cap ends the letter run; a ";" found further on is then not taken as the end
        // of a reference.
        while (end < gbkText.size() && end - amp <= kMaxReferenceLength &&
               IsAsciiAlnum(gbkText[end])) {
            ++end;
        }
        const std::string_view body = gbkText.substr(amp + 1, end - amp - 1);
        std::optional<std::string> character;
        if (end < gbkText.size() && gbkText[end] == ';' && !body.empty()) character = Decoded(body);
        if (character) {
            out += *character;
            // Resumes after the ";", so the decoded bytes are not read again.
            at = end + 1;
        } else {
            out += '&';
            // Only the "&" is emitted, so a later "&" inside the rejected text gets its own try:
            // "&&amp;" gives "&&".
            at = amp + 1;
        }
    }
    // Copies the tail after the last reference, or the whole text when it holds no "&".
    out.append(gbkText.substr(std::min(at, gbkText.size())));
    return out;
}

}  // namespace corvale::text
