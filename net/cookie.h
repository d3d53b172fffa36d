#pragma once
// One cookie of the shared store, as the request engine and the HTML views exchange it. A header
// of its own so the web-page library can use it without the engine.

#include <string>

namespace corvale::net {

struct Cookie {
    std::string domain;  // host the cookie belongs to
    std::string path;
    std::string name;
    std::string value;
    bool hostOnly = true;  // false: also sent to hosts inside the domain
    bool secure = false;
    long long expires = 0;  // unix time, 0 = session cookie
};

}  // namespace corvale::net
