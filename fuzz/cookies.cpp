// The cookie store fed with the Set-Cookie values of a hostile server (one per line of the
// input), from a host of the service. A cookie may reach the host that set it and the domains
// around it, never a foreign host or a whole top-level domain; no Cookie line carries a
// line break; the store stays bounded.
#include <string>

#include "fuzz_input.h"
#include "net/cookie_jar.h"
#include "text/text.h"

using namespace corvale;

namespace {

constexpr long long kNow = 1700000000;

bool HasLineBreak(std::string_view line) {
    return line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    net::CookieJar jar;
    const net::CookieOrigin origin{"www.pan.example", "/sc/index1.php", false};
    for (const std::string& line : text::SplitText(fuzz::AsText(data, size), "\n")) {
        jar.Store(line, origin, kNow);
    }
    FUZZ_CHECK(jar.Export(kNow).size() <= net::CookieJar::kMaxCookies);

    const net::CookieOrigin ownHost{"www.pan.example", "/", true};
    const std::string own = jar.CookieLine(ownHost, kNow);
    FUZZ_CHECK(!HasLineBreak(own));
    for (const char* foreign : {"evil.example", "example", "pan.example.evil", "wwwpan.example",
                                "127.0.0.1", "www.pan.example.evil", "org"}) {
        FUZZ_CHECK(jar.CookieLine({foreign, "/", true}, kNow).empty());
    }
    for (const net::Cookie& cookie : jar.Export(kNow)) {
        FUZZ_CHECK(cookie.domain == "www.pan.example" || cookie.domain == "pan.example");
        FUZZ_CHECK(!HasLineBreak(cookie.name) && !HasLineBreak(cookie.value));
    }
    return 0;
}
