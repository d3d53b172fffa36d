#include "net/url.h"

#include <climits>
#include <cmath>

#include "text/text.h"

namespace corvale::net {
namespace {

// 1-based position where the host starts: after the first "http://" (case-sensitive), else 1.
int HostStart(std::string_view url) {
    int scheme = text::FindText(url, "http://");
    return scheme == -1 ? 1 : scheme + 7;
}

// 1-based position of the "/" that ends the host, or -1.
int HostEnd(std::string_view url) { return text::FindText(url, "/", HostStart(url)); }

std::string_view Tail(std::string_view url, int position) {
    size_t index = static_cast<size_t>(position - 1);
    return index < url.size() ? url.substr(index) : std::string_view{};
}

}  // namespace

std::string UrlHost(std::string_view url, bool keepPort) {
    std::string_view piece = Tail(url, HostStart(url));
    int end = HostEnd(url);
    if (end != -1) piece = piece.substr(0, static_cast<size_t>(end - HostStart(url)));
    if (!keepPort) {
        int colon = text::FindText(piece, ":");
        if (colon != -1) piece = piece.substr(0, static_cast<size_t>(colon - 1));
    }
    return text::ToLowerAscii(piece);
}

int UrlPort(std::string_view url) {
    std::string host = UrlHost(url, true);
    int colon = text::FindText(host, ":");
    if (colon == -1) return 80;
    double number = std::trunc(text::ToNumber(Tail(host, colon + 1)));
    // Out of the 32-bit range (or not a number at all) the value means nothing as a port.
    if (!(number >= INT_MIN && number <= INT_MAX)) return 0;
    return static_cast<int>(number);
}

// The path starts at the "/" that ends the host. (Searching for the host's text again, from the
// start of the URL, would find hosts such as "h" or "tp" inside the scheme and return "//h/x".)
std::string UrlPath(std::string_view url) {
    int end = HostEnd(url);
    if (end == -1) return "/";
    return std::string(Tail(url, end));
}

std::string EscapeUrlForWire(std::string_view url) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (char c : url) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || byte >= 0x80) {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace corvale::net
