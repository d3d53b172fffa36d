#pragma once
// What a request puts on the wire, hop by hop (a followed redirect makes the next hop): the verb,
// the request target, the header lines in their order and the body. Plain data, built on the
// caller's thread and handed to the request thread; nothing here does I/O.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvale::net {

inline constexpr std::string_view kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// Redirects followed per request at most; the answer after the last one is the result.
inline constexpr int kMaxRedirects = 10;

struct HttpExchange {
    enum class Proxy {
        Direct,       // never a proxy, whatever the environment says
        Given,        // givenProxy for http hops ("http=" rule); https hops go direct
        Environment,  // the proxy variables of the environment (http_proxy, no_proxy, ...)
    };

    std::string method;  // the verb exactly as sent
    bool http10 = false;
    std::string scheme = "http";  // "http" or "https"
    std::string userInfo;         // "user[:password]" from the URL, empty when none
    std::string host;             // lower case
    int port = 80;
    // The request target. With exactTarget it goes on the request line byte for byte (the path
    // of SendHttpRequest's own URL decomposition); otherwise it is the path and query of a URL
    // the HTTP library has parsed, and the library writes it (in absolute form for a proxy).
    std::string target = "/";
    bool exactTarget = false;
    std::vector<std::string> headerLines;  // sent first, in order, without line ends
    std::optional<std::string> body;       // the lines hold its Content-Length
    Proxy proxy = Proxy::Direct;
    std::string givenProxy;

    std::string HostLine() const;  // host, with ":port" when it is not the scheme's default
    std::string Path() const;      // the target without its query
    bool Secure() const { return scheme == "https"; }
};

// Completes the caller's header block with the default lines it lacks, each found by a
// case-insensitive search of the whole block for its name, colon and blank: Accept, Referer
// (the full URL), Accept-Language. A block that does not end its last line gets the line end
// first, so no default line is glued to the caller's text.
void AppendDefaultHeaders(std::string& block, std::string_view url);
// For a POST with a body: the form Content-Type unless the block names one; Content-Length
// always, even after a caller's own.
void AppendBodyHeaders(std::string& block, size_t bodyBytes);
// The block's lines, split at CRLF. Any other CR, LF or control byte inside a line is sent as a
// blank, so no text that reached the block can start a header line of its own; empty lines and
// lines without a colon are dropped.
std::vector<std::string> HeaderLines(std::string_view block);

// SendHttpRequest's hop: the URL split by UrlHost/UrlPort/UrlPath; nullopt when that host or
// port cannot be connected to.
std::optional<HttpExchange> SendExchange(std::string_view url, std::string method,
                                         const std::string& proxy, std::string_view block,
                                         std::optional<std::string> body);
// FetchPage's hop: "GET", HTTP/1.0, "Accept: */*"; nullopt unless the URL is http or https.
std::optional<HttpExchange> FetchExchange(std::string_view url);
// The hop after an answer of `from` with this status and Location value; nullopt when the
// answer is not a redirect or leads to anything but http or https. 303, and 301 or 302 after a
// POST, go on as a GET without body or body lines; 307 and 308 repeat the request.
std::optional<HttpExchange> RedirectExchange(const HttpExchange& from, long status,
                                             std::string_view location);

}  // namespace corvale::net
