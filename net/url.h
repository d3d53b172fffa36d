#pragma once
// Decomposition of the client's "http://host[:port]/path?query" URLs.

#include <string>
#include <string_view>

namespace corvale::net {

std::string UrlHost(std::string_view url, bool keepPort = false);  // lower-cased ASCII
int UrlPort(std::string_view url);                                 // 80 when none
std::string UrlPath(std::string_view url);                         // "/" when none

}  // namespace corvale::net
