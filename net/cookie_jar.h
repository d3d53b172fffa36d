#pragma once
// The client's one cookie store, filled from the Set-Cookie lines of every answer and read for
// the Cookie line of every request. Not thread-safe: the request engine serialises access.
// (The HTTP library's own cookie engine would write its Cookie line ahead of the request's other
// header lines; ours goes last, so the engine keeps the store itself.)
//
// Cookies follow the usual web rules: a cookie without a Domain attribute belongs to the host
// that set it and to no other; a Domain attribute must name the host itself or a domain that
// contains it, never a foreign domain or a public suffix ("com", "com.cn"); a cookie without a Path
// attribute is scoped to the directory of the path it came from; Max-Age and Expires in the
// past delete; Secure cookies only go over https.

#include <string>
#include <string_view>
#include <vector>

#include "net/request_engine.h"

namespace corvale::net {

// Where an answer (or a request) comes from (or goes to).
struct CookieOrigin {
    std::string host;     // lower case, no port
    std::string path;     // request path, query excluded
    bool secure = false;  // https
};

class CookieJar {
public:
    static constexpr size_t kMaxCookies = 1000;      // the oldest go first beyond this
    static constexpr size_t kMaxCookieBytes = 4096;  // name and value together

    // Stores the cookie of one Set-Cookie header value ("name=value; Path=/; ..."), or deletes
    // the stored one when it has expired. Returns false when the cookie was refused.
    bool Store(std::string_view setCookie, const CookieOrigin& origin, long long now);

    // The value of the Cookie line for a request ("a=1; b=2"), longest paths first; empty when
    // no cookie applies.
    std::string CookieLine(const CookieOrigin& target, long long now) const;

    // Exchange with the HTML views. Import replaces a cookie of the same domain, path and name;
    // an expired one deletes it. Export gives every cookie that has not expired.
    bool Import(Cookie cookie, long long now);
    std::vector<Cookie> Export(long long now) const;

private:
    struct Entry {
        Cookie cookie;
        unsigned long long serial;  // order of creation
    };
    bool Put(Cookie cookie, bool expired, long long now);

    std::vector<Entry> entries_;
    unsigned long long nextSerial_ = 0;
};

}  // namespace corvale::net
