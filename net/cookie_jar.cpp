/*
 * Keeps cookies as entries in creation order, each with a serial number. Store parses a Set-Cookie
 * value, checks its Domain against the origin host and the public suffix list, and works out the
 * path and expiry. Import normalises a whole cookie. Both end in Put, which refuses bytes that
 * could break the Cookie line, deletes expired cookies, replaces one of the same domain, path and
 * name in place, and evicts entries when the store is full. CookieLine and Export only read.
 */
#include "net/cookie_jar.h"

#include <curl/curl.h>
#include <libpsl.h>

#include <algorithm>
#include <climits>
#include <string>

#include "text/text.h"

namespace corvale::net {
namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Control bytes would let a cookie break the Cookie line it is sent in.
bool HasControlBytes(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    });
}

bool IsIpAddress(std::string_view host) {
    if (host.find(':') != std::string_view::npos || host.starts_with('[')) return true;
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

// Example: "a.example.org" matches "example.org", but "badexample.org" does not, since the byte
// before the suffix must be a dot; an IP host matches only itself.
bool DomainMatches(std::string_view host, std::string_view domain) {
    if (host == domain) return true;
    return host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.' && !IsIpAddress(host);
}

// A name under which many owners register their hosts ("com", "com.cn", "github.io"): a cookie
// for it would reach all of their hosts. Single labels always count; the others come from the
// public suffix list (the newer of libpsl's own copy and the system's).
bool IsPublicSuffix(const std::string& domain) {
    if (domain.find('.') == std::string::npos) return true;
    // The list is loaded once, on the first call; when libpsl gives no list, only single labels
    // count. The no-star flag keeps names the list does not know from counting as suffixes.
    static const psl_ctx_t* const list = psl_latest(nullptr);
    return list && psl_is_public_suffix2(list, domain.c_str(),
                                         PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

bool PathMatches(std::string_view requestPath, std::string_view cookiePath) {
    // Cookie path "/a" matches "/a" and "/a/b" but not "/ab"; cookie path "/a/" matches "/a/b".
    if (!requestPath.starts_with(cookiePath)) return false;
    return requestPath.size() == cookiePath.size() || cookiePath.ends_with('/') ||
           requestPath[cookiePath.size()] == '/';
}

// The directory of the request path: "/a/b.php" -> "/a", "/b.php" -> "/".
std::string DefaultPath(std::string_view requestPath) {
    size_t lastSlash = requestPath.rfind('/');
    // An empty or relative path, or one whose only slash is its first byte, gets "/"; "/a/b/"
    // gives "/a/b".
    if (!requestPath.starts_with('/') || lastSlash == 0 || lastSlash == std::string_view::npos) {
        return "/";
    }
    return std::string(requestPath.substr(0, lastSlash));
}

bool IsExpired(const Cookie& cookie, long long now) {
    return cookie.expires != 0 && cookie.expires <= now;
}

bool SameSlot(const Cookie& a, const Cookie& b) {
    return a.domain == b.domain && a.path == b.path && a.name == b.name;
}

// The has- flags tell an absent attribute from a present zero: "Max-Age=0" deletes, while a
// missing Max-Age leaves a session cookie.
struct Attributes {
    bool hasMaxAge = false;
    long long maxAge = 0;
    bool hasExpires = false;
    long long expires = 0;
    std::string domain;
    std::string path;
    bool secure = false;
};

Attributes ReadAttributes(std::string_view rest) {
    Attributes attributes;
    for (const std::string& piece : text::SplitText(rest, ";")) {
        std::string_view attribute = TrimBlanks(piece);
        size_t equals = attribute.find('=');
        std::string name = text::ToLowerAscii(TrimBlanks(attribute.substr(0, equals)));
        std::string value(equals == std::string_view::npos
                              ? std::string_view{}
                              : TrimBlanks(attribute.substr(equals + 1)));
        if (name == "max-age") {
            bool negative = value.starts_with('-');
            std::string_view digits = std::string_view(value).substr(negative ? 1 : 0);
            // Only an optional '-' followed by digits passes: "+5", "5s" and "-" are skipped,
            // leaving any earlier Max-Age in force.
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            // Past 12 digits the value is clamped, so stoll never overflows; "-0" gives 0, which
            // deletes.
            long long seconds =
                digits.size() > 12 ? 999999999999LL : std::stoll(std::string(digits));
            attributes.hasMaxAge = true;
            attributes.maxAge = negative ? -seconds : seconds;
        } else if (name == "expires") {
            time_t when = curl_getdate(value.c_str(), nullptr);
            // curl_getdate returns -1 for a date it cannot parse, and the attribute is then
            // ignored.
            if (when != -1) {
                attributes.hasExpires = true;
                attributes.expires = static_cast<long long>(when);
            }
        } else if (name == "domain") {
            std::string_view domain = value;
            if (domain.starts_with('.')) domain.remove_prefix(1);
            attributes.domain = text::ToLowerAscii(domain);
        } else if (name == "path") {
            attributes.path = value;
        } else if (name == "secure") {
            attributes.secure = true;
        }
    }
    return attributes;
}

}  // namespace

bool CookieJar::Store(std::string_view setCookie, const CookieOrigin& origin, long long now) {
    // The pair ends at the first ';' and splits at its first '=', so "x=a=b" stores name "x" with
    // value "a=b".
    size_t semicolon = setCookie.find(';');
    std::string_view pair = setCookie.substr(0, semicolon);
    size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return false;

    Cookie cookie;
    cookie.name = TrimBlanks(pair.substr(0, equals));
    cookie.value = TrimBlanks(pair.substr(equals + 1));
    if (cookie.name.empty()) return false;

    Attributes attributes = ReadAttributes(
        semicolon == std::string_view::npos ? std::string_view{} : setCookie.substr(semicolon + 1));

    cookie.domain = origin.host;
    cookie.hostOnly = true;
    if (!attributes.domain.empty()) {
        // The host itself or a domain that contains it: never a foreign domain, never a public
        // suffix other than the host's own name (a cookie of "localhost" stays on it).
        if (!DomainMatches(origin.host, attributes.domain)) return false;
        const bool publicSuffix = IsPublicSuffix(attributes.domain);
        if (publicSuffix && attributes.domain != origin.host) return false;
        if (!publicSuffix && !IsIpAddress(origin.host)) {
            cookie.domain = attributes.domain;
            cookie.hostOnly = false;
        }
    }
    // A Path attribute that does not start with '/' is treated as absent.
    cookie.path = attributes.path.starts_with('/') ? attributes.path : DefaultPath(origin.path);
    cookie.secure = attributes.secure;

    bool expired = false;
    // Max-Age wins over Expires. Example: now 1000 and Max-Age=60 give expires 1060; the cap keeps
    // the sum in range.
    if (attributes.hasMaxAge) {
        expired = attributes.maxAge <= 0;
        cookie.expires = now + std::min(attributes.maxAge, LLONG_MAX / 4);
    } else if (attributes.hasExpires) {
        expired = attributes.expires <= now;
        cookie.expires = attributes.expires;
    }
    return Put(std::move(cookie), expired, now);
}

bool CookieJar::Import(Cookie cookie, long long now) {
    std::string_view domain = cookie.domain;
    if (domain.starts_with('.')) domain.remove_prefix(1);
    cookie.domain = text::ToLowerAscii(domain);
    if (cookie.domain.empty()) return false;
    // Unlike Store, a missing path falls back to "/", not to a request directory; hostOnly is kept
    // as given.
    if (!cookie.path.starts_with('/')) cookie.path = "/";
    bool expired = IsExpired(cookie, now);
    return Put(std::move(cookie), expired, now);
}

bool CookieJar::Put(Cookie cookie, bool expired, long long now) {
    // No control bytes in name, value or path, no '=' or ';' in the name, no ';' in the value, and
    // at most kMaxCookieBytes together, so nothing can end the pair or the line.
    if (cookie.name.empty() || HasControlBytes(cookie.name) || HasControlBytes(cookie.value) ||
        HasControlBytes(cookie.path) || cookie.name.find_first_of("=;") != std::string::npos ||
        cookie.value.find(';') != std::string::npos ||
        cookie.name.size() + cookie.value.size() > kMaxCookieBytes) {
        return false;
    }
    auto same = std::find_if(entries_.begin(), entries_.end(),
                             [&](const Entry& entry) { return SameSlot(entry.cookie, cookie); });
    // An expired cookie deletes its slot and counts as accepted even when there was nothing to
    // delete.
    if (expired) {
        if (same != entries_.end()) entries_.erase(same);
        return true;
    }
    if (same != entries_.end()) {
        same->cookie = std::move(cookie);  // keeps its place in the order of creation
        return true;
    }
    // At the limit, expired entries go first. If the store is still full, the front entry goes:
    // entries are only appended or replaced in place, so the front one has the lowest serial.
    if (entries_.size() >= kMaxCookies) {
        std::erase_if(entries_, [&](const Entry& entry) { return IsExpired(entry.cookie, now); });
    }
    if (entries_.size() >= kMaxCookies) entries_.erase(entries_.begin());  // the oldest
    entries_.push_back({std::move(cookie), nextSerial_++});
    return true;
}

std::string CookieJar::CookieLine(const CookieOrigin& target, long long now) const {
    std::vector<const Entry*> matching;
    for (const Entry& entry : entries_) {
        const Cookie& cookie = entry.cookie;
        // Host-only cookies need the exact host; the others match any host inside their domain.
        bool hostMatches = cookie.hostOnly ? target.host == cookie.domain
                                           : DomainMatches(target.host, cookie.domain);
        if (hostMatches && PathMatches(target.path, cookie.path) &&
            (!cookie.secure || target.secure) && !IsExpired(cookie, now)) {
            matching.push_back(&entry);
        }
    }
    // Longer paths come first and ties go by serial: a "/a/b" cookie x=1 comes before a "/" cookie
    // y=2 whatever their age, giving "x=1; y=2".
    std::stable_sort(matching.begin(), matching.end(), [](const Entry* a, const Entry* b) {
        if (a->cookie.path.size() != b->cookie.path.size()) {
            return a->cookie.path.size() > b->cookie.path.size();
        }
        return a->serial < b->serial;
    });
    std::string line;
    for (const Entry* entry : matching) {
        if (!line.empty()) line += "; ";
        line += entry->cookie.name + "=" + entry->cookie.value;
    }
    return line;
}

std::vector<Cookie> CookieJar::Export(long long now) const {
    std::vector<Cookie> cookies;
    for (const Entry& entry : entries_) {
        if (!IsExpired(entry.cookie, now)) cookies.push_back(entry.cookie);
    }
    return cookies;
}

}  // namespace corvale::net
