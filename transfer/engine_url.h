#pragma once
// Internal to the transfer facilities: the one reading of an address they are given, and the one
// ASCII case-insensitive comparison they use (schemes, header names, parameter names, charsets).

#include <optional>
#include <string>
#include <string_view>

namespace corvale::transfer::detail {

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

// scheme "://" [user-info "@"] host [":" port] [path], where the scheme is http, https or ftp
// (any case), the host a name of letters, digits, ".", "-" and "_" or a bracketed IPv6 address,
// and the port 1 to 65535. Nothing is decoded.
struct EngineUrl {
    std::string scheme;  // lower case
    bool hasUserInfo = false;
    std::string userInfo;   // as written, without "@"
    std::string host;       // as written, without brackets
    int port = -1;          // -1 when the URL names none
    std::string authority;  // host [":" port] as written, brackets kept, user-info left out
    std::string path;       // from the first "/", "?" or "#" after the authority; may be empty
};

// nullopt when url is not of that form, or its scheme or authority holds a blank or control byte.
// The path is taken as it is: each facility checks it by its own rules.
std::optional<EngineUrl> ParseEngineUrl(std::string_view url);

}  // namespace corvale::transfer::detail
