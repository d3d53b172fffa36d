/*
 * Turns a server's Content-Disposition value or, failing that, the URL's last path segment into
 * one UTF-8 file name component. DownloadFileName tries filename* (charset'language'percent-bytes)
 * first, then a plain filename read as UTF-8 or GBK, then the URL. Every candidate passes through
 * SafeFileName, which removes path separators, control bytes and "..", and caps the length.
 * AlternativeName numbers a name, for use when the first choice is taken.
 */
#include "transfer/download_name.h"

#include <cctype>
#include <optional>

#include "text/charset.h"
#include "transfer/engine_url.h"

namespace corvale::transfer::detail {

namespace {

// A longer name is cut so that prefix plus kept extension fit in this many bytes.
constexpr std::size_t kMaxNameBytes = 200;
// Counts the dot: ".gz" is 3 bytes.
constexpr std::size_t kMaxKeptExtension = 20;
// Used when cleaning leaves nothing or only ".".
constexpr char kDefaultName[] = "download";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only '%' followed by two hex digits becomes a byte: "a%2Fb" gives "a/b", while "%zz" and a
// trailing "%4" stay as they are.
std::string PercentDecode(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            decoded.push_back(
                static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

// Bytes count as UTF-8 when converting them from UTF-8 to UTF-8 gives them back unchanged.
bool IsUtf8(std::string_view bytes) {
    return text::ConvertCharset(bytes, "UTF-8", "UTF-8") == bytes;
}

// Names come from servers in UTF-8 or, from this service, in GBK.
std::string ToUtf8Name(std::string_view bytes) {
    if (IsUtf8(bytes)) return std::string(bytes);
    // When the strict conversion reports loss, the lossy conversion is used instead.
    bool clean = false;
    std::string converted = text::ToUtf8(bytes, &clean);
    return clean ? converted : text::ToUtf8Lossy(bytes);
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The quoted string at the start of text (which starts with '"'), without its quotes and with
// its backslash escapes undone; *consumed = the bytes it took up to its closing quote. With
// gbkPairs, a GBK lead byte and the byte after it are taken together: a second byte 0x5C is
// part of a character (謀 is D6 5C), not an escape.
std::string QuotedValue(std::string_view text, bool gbkPairs, std::size_t* consumed) {
    std::string value;
    std::size_t i = 1;
    // Without a closing quote the value runs to the end and *consumed is text.size().
    for (; i < text.size() && text[i] != '"'; ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // A lead byte with a valid second byte pushes both, so D6 5C stays one character rather
        // than starting an escape.
        if (gbkPairs && lead >= 0x81 && lead <= 0xFE && next >= 0x40 && next != 0x7F &&
            next != 0xFF) {
            value.push_back(text[i++]);
        } else if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
        }
        value.push_back(text[i]);
    }
    *consumed = i;
    return value;
}

// The value of parameter name in a header value such as `attachment; filename="a b.txt"`,
// unquoted; nullopt when absent.
std::optional<std::string> HeaderParameter(std::string_view header, std::string_view name) {
    // Keys are looked for only after the first ';', so the disposition type itself is never a key.
    std::size_t position = header.find(';');
    while (position != std::string_view::npos) {
        std::string_view rest = header.substr(position + 1);
        const std::size_t equals = rest.find('=');
        // A segment without '=' ends the search.
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string_view key = Trim(rest.substr(0, equals));
        rest = Trim(rest.substr(equals + 1));
        std::string value;
        std::size_t consumed = 0;
        if (!rest.empty() && rest.front() == '"') {
            // A quoted name that is not UTF-8 is read again as GBK, whose second bytes may be "\".
            value = QuotedValue(rest, false, &consumed);
            // Read again with GBK pairs only when the plain reading is not UTF-8.
            if (!IsUtf8(value)) value = QuotedValue(rest, true, &consumed);
        } else {
            consumed = std::min(rest.find(';'), rest.size());
            value = std::string(Trim(rest.substr(0, consumed)));
        }
        if (EqualsIgnoringCase(key, name)) return value;
        // For a quoted value consumed is its closing quote, so a ';' inside the quotes is skipped.
        const std::size_t next = rest.find(';', consumed);
        if (next == std::string_view::npos) return std::nullopt;
        // rest is a suffix of header, so its start in header is header.size() - rest.size();
        // adding next gives the ';' position in header.
        position = header.size() - rest.size() + next;
    }
    return std::nullopt;
}

// filename*=charset'language'percent-encoded-bytes
std::optional<std::string> ExtendedFileName(std::string_view header) {
    const std::optional<std::string> value = HeaderParameter(header, "filename*");
    if (!value) return std::nullopt;
    const std::size_t first = value->find('\'');
    const std::size_t second = first == std::string::npos ? first : value->find('\'', first + 1);
    // Fewer than two apostrophes: the parameter is treated as absent.
    if (second == std::string::npos) return std::nullopt;
    const std::string charset = value->substr(0, first);
    const std::string bytes = PercentDecode(std::string_view(*value).substr(second + 1));
    // UTF-8 bytes are returned unchecked; SafeFileName later replaces invalid ones.
    if (EqualsIgnoringCase(charset, "UTF-8")) return bytes;
    std::string converted = text::ConvertCharset(bytes, charset.c_str(), "UTF-8");
    // An empty conversion result is taken as failure, so the plain filename is tried next.
    if (converted.empty()) return std::nullopt;
    return converted;
}

std::string LastPathSegment(std::string_view url) {
    // The fragment is cut before the query, so a '?' inside the fragment cannot shorten the path.
    url = url.substr(0, std::min(url.find('#'), url.size()));
    url = url.substr(0, std::min(url.find('?'), url.size()));
    const std::optional<EngineUrl> parsed = ParseEngineUrl(url);
    if (parsed) url = url.substr(url.size() - parsed->path.size());
    const std::size_t slash = url.rfind('/');
    return PercentDecode(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

// Cuts at most maxBytes from the front of a UTF-8 text without splitting a character.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string DownloadFileName(std::string_view contentDisposition, std::string_view url) {
    if (!contentDisposition.empty()) {
        // An empty extended name falls through to the plain one.
        if (std::optional<std::string> name = ExtendedFileName(contentDisposition))
            if (!name->empty()) return SafeFileName(*name);
        if (std::optional<std::string> name = HeaderParameter(contentDisposition, "filename"))
            if (!name->empty()) return SafeFileName(ToUtf8Name(*name));
    }
    return SafeFileName(ToUtf8Name(LastPathSegment(url)));
}

std::string SafeFileName(std::string_view name) {
    std::string safe = IsUtf8(name) ? std::string(name) : text::ToUtf8Lossy(name);
    std::string kept;
    for (char c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\') continue;
        kept.push_back(c);
    }
    // Erasing repeats until no ".." remains: "..." becomes "." and then the default name.
    for (std::size_t dots = kept.find(".."); dots != std::string::npos; dots = kept.find(".."))
        kept.erase(dots, 2);
    std::string_view trimmed = Trim(kept);
    if (trimmed.empty() || trimmed == ".") return kDefaultName;

    if (trimmed.size() <= kMaxNameBytes) return std::string(trimmed);
    const std::size_t dot = trimmed.rfind('.');
    std::string_view extension;
    // dot > 0 keeps no extension for a name starting with its only dot; a 250-byte "x….gz" keeps
    // 197 bytes plus ".gz".
    if (dot != std::string_view::npos && dot > 0 && trimmed.size() - dot <= kMaxKeptExtension)
        extension = trimmed.substr(dot);
    std::string shortened(Utf8Prefix(trimmed, kMaxNameBytes - extension.size()));
    return shortened + std::string(extension);
}

// "a.tar.gz" with 2 gives "a.tar(2).gz"; ".bashrc" gives ".bashrc(2)".
std::string AlternativeName(std::string_view name, int n) {
    const std::size_t dot = name.rfind('.');
    const std::string suffix = "(" + std::to_string(n) + ")";
    if (dot == std::string_view::npos || dot == 0) return std::string(name) + suffix;
    return std::string(name.substr(0, dot)) + suffix + std::string(name.substr(dot));
}

}  // namespace corvale::transfer::detail
