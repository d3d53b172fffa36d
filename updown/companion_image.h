#pragma once
// The companion downloader's executable (the built corvale-companion), byte for byte, embedded
// into the client at build time (companion/CMakeLists.txt). Safe from any thread.

#include <string_view>

namespace corvale::updown {

std::string_view CompanionImage();

}  // namespace corvale::updown
