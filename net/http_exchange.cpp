/*
 * Builds request hops without any I/O. SendExchange takes its endpoint from UrlHost, UrlPort and
 * UrlPath and keeps the target byte for byte. FetchExchange and RedirectExchange parse through
 * libcurl's URL API (UrlHandle, then TakeEndpoint). A redirect copies the previous hop and
 * replaces only its endpoint, so method, lines, body and proxy carry over unless the status turns
 * the hop into a GET.
 */
#include "net/http_exchange.h"

#include <curl/curl.h>

#include <memory>

#include "net/url.h"
#include "text/text.h"

namespace corvale::net {
namespace {

// Appended only when the block has no Accept line; it carries its own CRLF because it is added to
// raw block text.
constexpr std::string_view kDefaultAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";

int DefaultPort(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

// Only lower-case letters, digits, '.', '-' and '_' pass, so no byte that could end the Host line
// reaches a SendExchange hop.
bool IsHostName(std::string_view host) {
    return !host.empty() &&
           host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-_") == std::string::npos;
}

// The name of a header line, lower case ("content-length"), or empty.
std::string HeaderName(std::string_view line) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return {};
    return text::ToLowerAscii(line.substr(0, colon));
}

struct UrlHandle {
    // curl_url() can return null; Set then fails, so a handle that could not be made never yields
    // an endpoint.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle{curl_url(), &curl_url_cleanup};

    bool Set(std::string_view url) {
        std::string text(url);
        // CURLU_PATH_AS_IS keeps "." and ".." segments as written instead of resolving them.
        return handle && curl_url_set(handle.get(), CURLUPART_URL, text.c_str(),
                                      CURLU_PATH_AS_IS) == CURLUE_OK;
    }
    std::optional<std::string> Get(CURLUPart part, unsigned int flags = 0) const {
        char* value = nullptr;
        if (curl_url_get(handle.get(), part, &value, flags) != CURLUE_OK) return std::nullopt;
        std::string copy(value);
        curl_free(value);
        return copy;
    }
};

// Fills the endpoint of `hop` from a parsed URL; false for anything but http and https.
bool TakeEndpoint(const UrlHandle& url, HttpExchange& hop) {
    auto scheme = url.Get(CURLUPART_SCHEME);
    auto host = url.Get(CURLUPART_HOST);
    // CURLU_DEFAULT_PORT fills in the scheme's port when the URL names none, so stoi below gets
    // digits.
    auto port = url.Get(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    auto path = url.Get(CURLUPART_PATH);
    if (!scheme || !host || !port || !path) return false;
    hop.scheme = text::ToLowerAscii(*scheme);
    if (hop.scheme != "http" && hop.scheme != "https") return false;
    hop.host = text::ToLowerAscii(*host);
    hop.port = std::stoi(*port);
    hop.target = *path;
    if (auto query = url.Get(CURLUPART_QUERY)) hop.target += "?" + *query;
    // For a redirect, hop starts as a copy of the previous hop; clearing here makes credentials
    // come only from the new URL.
    hop.exactTarget = false;
    hop.userInfo.clear();
    if (auto user = url.Get(CURLUPART_USER)) {
        hop.userInfo = *user;
        if (auto password = url.Get(CURLUPART_PASSWORD)) hop.userInfo += ":" + *password;
    }
    return true;
}

}  // namespace

std::string HttpExchange::HostLine() const {
    // Example: http on 8080 gives "host:8080"; https on 443 gives "host".
    if (port == DefaultPort(scheme)) return host;
    return host + ":" + std::to_string(port);
}

// With no '?', find gives npos and the whole target is returned: "/a?b=1" gives "/a".
std::string HttpExchange::Path() const { return target.substr(0, target.find('?')); }

void AppendDefaultHeaders(std::string& block, std::string_view url) {
    if (!block.empty() && !block.ends_with("\r\n")) block += "\r\n";
    if (!text::Contains(block, "Accept: ", true)) block += kDefaultAccept;
    if (!text::Contains(block, "Referer: ", true)) {
        block += "Referer: " + EscapeUrlForWire(url) + "\r\n";
    }
    if (!text::Contains(block, "Accept-Language: ", true)) block += "Accept-Language: zh-cn\r\n";
}

void AppendBodyHeaders(std::string& block, size_t bodyBytes) {
    if (!text::Contains(block, "Content-Type: ", true)) {
        block += "Content-Type: application/x-www-form-urlencoded\r\n";
    }
    block += "Content-Length: " + std::to_string(bodyBytes) + "\r\n";
}

std::vector<std::string> HeaderLines(std::string_view block) {
    std::vector<std::string> lines;
    // Example: "A: 1\r\nB\r\nC: x\ny" yields "A: 1" and "C: x y"; "B" has no colon and is dropped.
    while (!block.empty()) {
        size_t end = block.find("\r\n");
        std::string line(block.substr(0, end));
        block.remove_prefix(end == std::string_view::npos ? block.size() : end + 2);
        for (char& c : line) {
            auto byte = static_cast<unsigned char>(c);
            if ((byte < 0x20 && c != '\t') || byte == 0x7F) c = ' ';
        }
        if (line.find(':') != std::string::npos) lines.push_back(std::move(line));
    }
    return lines;
}

std::optional<HttpExchange> SendExchange(std::string_view url, std::string method,
                                         const std::string& proxy, std::string_view block,
                                         std::optional<std::string> body) {
    HttpExchange hop;
    hop.method = std::move(method);
    hop.host = UrlHost(url);
    hop.port = UrlPort(url);
    if (hop.port == 0) hop.port = 80;  // no digits after the colon: the default port
    if (!IsHostName(hop.host) || hop.port < 0 || hop.port > 65535) return std::nullopt;
    hop.target = EscapeUrlForWire(UrlPath(url));
    hop.exactTarget = true;
    hop.headerLines = HeaderLines(block);
    hop.body = std::move(body);
    // A proxy string of blanks only leaves the hop Direct.
    if (!text::RemoveSpaces(proxy).empty()) {
        hop.proxy = HttpExchange::Proxy::Given;
        hop.givenProxy = proxy;
    }
    return hop;
}

std::optional<HttpExchange> FetchExchange(std::string_view url) {
    UrlHandle parsed;
    HttpExchange hop;
    if (!parsed.Set(EscapeUrlForWire(url)) || !TakeEndpoint(parsed, hop)) return std::nullopt;
    hop.method = "GET";
    hop.http10 = true;
    hop.headerLines = {"Accept: */*"};
    hop.proxy = HttpExchange::Proxy::Environment;
    return hop;
}

std::optional<HttpExchange> RedirectExchange(const HttpExchange& from, long status,
                                             std::string_view location) {
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) {
        return std::nullopt;
    }
    // The base always names the port and a path starting with '/', so a relative Location such as
    // "b.php" resolves against the previous hop's target.
    std::string base = from.scheme + "://" + from.host + ":" + std::to_string(from.port) +
                       (from.target.starts_with('/') ? from.target : "/");
    UrlHandle resolved;
    HttpExchange next = from;
    // Setting a URL on a handle that already holds one resolves it relative to the held URL; an
    // absolute Location replaces it.
    if (!resolved.Set(base) || !resolved.Set(EscapeUrlForWire(location)) ||
        !TakeEndpoint(resolved, next)) {
        return std::nullopt;
    }
    // Example: a POST answered 302 goes on as a GET without its body, Content-Type and
    // Content-Length lines; a POST answered 307 is sent again unchanged except for its endpoint.
    bool becomesGet = status == 303 || ((status == 301 || status == 302) &&
                                        text::ToUpperAscii(from.method) == "POST");
    if (becomesGet) {
        next.method = "GET";
        next.body.reset();
        std::erase_if(next.headerLines, [](const std::string& line) {
            std::string name = HeaderName(line);
            return name == "content-type" || name == "content-length";
        });
    }
    return next;
}

}  // namespace corvale::net
