/*
 * Reads an address into an EngineUrl in one pass. ParseEngineUrl matches the scheme, splits the
 * authority from the path, rejects blank and control bytes, and takes off the user-info at the
 * last "@". It then hands the host and port to ReadHostAndPort. The case-insensitive helpers pass
 * each byte through std::tolower before comparing.
 */
#include "transfer/engine_url.h"

#include <cctype>

namespace corvale::transfer::detail {

namespace {

// Casting to unsigned char first keeps bytes above 0x7F from reaching std::tolower as negative
// values, which is undefined.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool IsHostNameByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

bool IsIpv6Byte(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}

// The digits of a port, 1 to 65535; -1 otherwise.
int PortNumber(std::string_view digits) {
    // Capping the text at five digits keeps the int from overflowing. "99999" then fails the range
    // check, and so does "0".
    if (digits.empty() || digits.size() > 5) return -1;
    int port = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        port = port * 10 + (c - '0');
    }
    return port >= 1 && port <= 65535 ? port : -1;
}

// host [":" port] into url; false when either is malformed.
bool ReadHostAndPort(std::string_view hostPort, EngineUrl& url) {
    std::string_view portText;
    bool hasPort = false;
    // A leading "[" marks an IPv6 literal. For "[::1]:8080", close is 4, the host is "::1" and the
    // rest ":8080" gives the port text "8080". Anything after "]" that does not start with ":"
    // fails.
    if (!hostPort.empty() && hostPort.front() == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string_view::npos) return false;
        url.host = std::string(hostPort.substr(1, close - 1));
        for (char c : url.host)
            if (!IsIpv6Byte(c)) return false;
        const std::string_view rest = hostPort.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            portText = rest.substr(1);
            hasPort = true;
        }
    } else {
        // Without brackets the first ":" splits host from port. When there is no colon, substr
        // with npos keeps the whole text as the host.
        const std::size_t colon = hostPort.find(':');
        url.host = std::string(hostPort.substr(0, colon));
        for (char c : url.host)
            if (!IsHostNameByte(c)) return false;
        if (colon != std::string_view::npos) {
            portText = hostPort.substr(colon + 1);
            hasPort = true;
        }
    }
    if (url.host.empty()) return false;
    // An empty port ("host:") names none, as in RFC 3986.
    if (hasPort && !portText.empty() && (url.port = PortNumber(portText)) < 0) return false;
    return true;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::optional<EngineUrl> ParseEngineUrl(std::string_view text) {
    EngineUrl url;
    for (std::string_view scheme : {"http", "https", "ftp"}) {
        if (StartsWithIgnoringCase(text, scheme) && text.substr(scheme.size()).starts_with("://")) {
            url.scheme = std::string(scheme);
            break;
        }
    }
    if (url.scheme.empty()) return std::nullopt;
    text.remove_prefix(url.scheme.size() + 3);

    // find_first_of gives npos when no "/", "?" or "#" follows. std::min turns that into the
    // text's size, so all of it is authority and the path stays empty.
    const std::size_t pathStart = std::min(text.find_first_of("/?#"), text.size());
    std::string_view authority = text.substr(0, pathStart);
    url.path = std::string(text.substr(pathStart));
    for (char c : authority) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return std::nullopt;
    }
    // The last "@" is used, so "a@b@host" gives the user-info "a@b" and the host "host".
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        url.hasUserInfo = true;
        url.userInfo = std::string(authority.substr(0, at));
        authority.remove_prefix(at + 1);
    }
    // This is stored after the user-info is cut off, so the authority keeps brackets and port as
    // written.
    url.authority = std::string(authority);
    if (!ReadHostAndPort(authority, url)) return std::nullopt;
    return url;
}

}  // namespace corvale::transfer::detail
