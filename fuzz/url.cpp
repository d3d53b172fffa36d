// URL decomposition and the request hops built from URLs, header blocks and Location values a
// server sends. Input = url NUL header block NUL location.
#include <string>

#include "fuzz_input.h"
#include "net/http_exchange.h"
#include "net/url.h"

using namespace corvale;

namespace {

bool TravelsRaw(std::string_view bytes) {
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) return false;
    }
    return true;
}

bool HasLineBreak(std::string_view bytes) {
    return bytes.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool HasLineBreakOrControl(std::string_view line) {
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) return true;
    }
    return false;
}

// Whatever a hop came from, what goes on the wire cannot be split into other lines. (A host
// of other odd bytes stays possible from a Location: it fails to resolve.)
void CheckHop(const net::HttpExchange& hop) {
    FUZZ_CHECK(hop.scheme == "http" || hop.scheme == "https");
    FUZZ_CHECK(hop.port >= 0 && hop.port <= 65535);
    FUZZ_CHECK(!HasLineBreak(hop.host) && !HasLineBreak(hop.target) && !HasLineBreak(hop.userInfo));
    for (const std::string& line : hop.headerLines) FUZZ_CHECK(!HasLineBreakOrControl(line));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto pieces = fuzz::SplitInput(data, size, 3);
    const std::string_view url = pieces[0], block = pieces[1], location = pieces[2];

    const std::string host = net::UrlHost(url);
    FUZZ_CHECK(host.size() <= url.size());
    FUZZ_CHECK(net::UrlHost(url, true).size() <= url.size());
    (void)net::UrlPort(url);
    FUZZ_CHECK(net::UrlPath(url).size() <= url.size() + 1);
    FUZZ_CHECK(TravelsRaw(net::EscapeUrlForWire(url)));

    std::string headers(block);
    net::AppendDefaultHeaders(headers, url);
    net::AppendBodyHeaders(headers, location.size());
    for (const std::string& line : net::HeaderLines(headers)) {
        FUZZ_CHECK(!HasLineBreakOrControl(line));
    }

    for (const char* method : {"GET", "POST"}) {
        if (auto hop = net::SendExchange(url, method, std::string(location), headers,
                                         std::string(location))) {
            CheckHop(*hop);
            FUZZ_CHECK(TravelsRaw(hop->target));
            for (long status : {301L, 302L, 303L, 307L}) {
                if (auto next = net::RedirectExchange(*hop, status, location)) CheckHop(*next);
            }
        }
    }
    if (auto hop = net::FetchExchange(url)) {
        CheckHop(*hop);
        if (auto next = net::RedirectExchange(*hop, 302, location)) CheckHop(*next);
    }
    return 0;
}
