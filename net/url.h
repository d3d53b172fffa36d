#pragma once
// Decomposition of the client's "http://host[:port]/path?query" URLs. None of these fails: odd
// input yields odd pieces (an upper-case "HTTP://" is not taken for a scheme, "http://host?x=1"
// has the host "host?x=1" and the path "/").

#include <string>
#include <string_view>

namespace corvale::net {

std::string UrlHost(std::string_view url, bool keepPort = false);  // lower-cased ASCII
int UrlPort(std::string_view url);                                 // 80 when none
std::string UrlPath(std::string_view url);                         // "/" when none

// The URL with every byte that cannot travel raw in an HTTP request line (blank, control bytes,
// bytes of 0x80 and above) written as %XX; every other byte, "%", "&", "=", "?" included, stays
// as built, so the server decodes exactly the bytes the caller put together.
std::string EscapeUrlForWire(std::string_view url);

}  // namespace corvale::net
