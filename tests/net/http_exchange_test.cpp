/*
 * Checks the pure functions that build request descriptions: RedirectExchange, which turns a POST
 * hop and a redirect answer into the next hop, and FetchExchange and SendExchange, which parse a
 * URL into a hop or refuse it. No sockets are opened; each case compares the fields of the result.
 */
#include "net/http_exchange.h"

#include <gtest/gtest.h>

namespace corvale::net {
namespace {

// The hop every redirect case starts from: a POST in /dir/ on port 8080, with three header lines,
// two of which describe the body.
HttpExchange PostHop() {
    HttpExchange hop;
    hop.method = "POST";
    hop.host = "127.0.0.1";
    hop.port = 8080;
    hop.target = "/dir/a.php?x=1";
    hop.exactTarget = true;
    hop.headerLines = {"Accept: */*", "Content-Type: application/x-www-form-urlencoded",
                       "content-length: 3"};
    hop.body = "b=1";
    return hop;
}

struct Followed {
    std::string method;
    bool keepsBody;
    std::string scheme;
    std::string host;
    int port;
    std::string target;
};

struct RedirectCase {
    long status;
    std::string location;
    // A case with nullopt expects RedirectExchange to return nothing.
    std::optional<Followed> followed;  // nullopt: not followed
};

TEST(HttpExchange, FollowsRedirectsToHttpAndHttpsOnly) {
    // 301, 302 and 303 become GET and drop the body. 307 and 308 keep POST and the body. "b.php"
    // resolves against the directory /dir/, and a scheme-relative "//host/p" takes http and port
    // 80. The host is lower-cased, and spaces and bytes above 0x7F in the target are
    // percent-encoded. Schemes other than http and https, and statuses that are not redirects, are
    // not followed.
    const RedirectCase cases[] = {
        {302, "b.php", Followed{"GET", false, "http", "127.0.0.1", 8080, "/dir/b.php"}},
        {301, "/c?y=2", Followed{"GET", false, "http", "127.0.0.1", 8080, "/c?y=2"}},
        {303, "http://Other.Example:81/z",
         Followed{"GET", false, "http", "other.example", 81, "/z"}},
        {307, "/keep", Followed{"POST", true, "http", "127.0.0.1", 8080, "/keep"}},
        {308, "https://secure.example/s",
         Followed{"POST", true, "https", "secure.example", 443, "/s"}},
        {302, "//cdn.example/p", Followed{"GET", false, "http", "cdn.example", 80, "/p"}},
        {302, "/\xC4\xE3 b?k=\xC4\xE3",
         Followed{"GET", false, "http", "127.0.0.1", 8080, "/%C4%E3%20b?k=%C4%E3"}},
        {302, "file:///etc/passwd", std::nullopt},
        {302, "ftp://files.example/x", std::nullopt},
        {302, "javascript:alert(1)", std::nullopt},
        {200, "/elsewhere", std::nullopt},
        {304, "/elsewhere", std::nullopt},
    };
    for (const RedirectCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.location);
        std::optional<HttpExchange> next = RedirectExchange(PostHop(), c.status, c.location);
        ASSERT_EQ(next.has_value(), c.followed.has_value());
        if (!next) continue;
        const Followed& expected = *c.followed;
        EXPECT_EQ(next->method, expected.method);
        EXPECT_EQ(next->body.has_value(), expected.keepsBody);
        // Only Accept is left after a method change; the Content-Type and content-length lines
        // leave with the body.
        EXPECT_EQ(next->headerLines.size(), expected.keepsBody ? 3u : 1u)
            << "body lines go with the body";
        EXPECT_EQ(next->scheme, expected.scheme);
        EXPECT_EQ(next->host, expected.host);
        EXPECT_EQ(next->port, expected.port);
        EXPECT_EQ(next->target, expected.target);
        // A followed hop's target is rebuilt, so it is never marked exact.
        EXPECT_FALSE(next->exactTarget);
    }
}

TEST(HttpExchange, FetchAcceptsHttpAndHttpsUrlsOnly) {
    // User info is split off into userInfo, the host is lower-cased, https gets port 443 and the
    // space in the path becomes %20.
    auto page = FetchExchange("https://User:pw@Example.com/a b?x=1");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->method, "GET");
    EXPECT_TRUE(page->http10);
    EXPECT_EQ(page->host, "example.com");
    EXPECT_EQ(page->port, 443);
    // The default port is left out of the Host line; the next check shows that port 8080 is kept.
    EXPECT_EQ(page->HostLine(), "example.com");
    EXPECT_EQ(page->target, "/a%20b?x=1");
    // Path() stops before the query.
    EXPECT_EQ(page->Path(), "/a%20b");
    EXPECT_EQ(page->userInfo, "User:pw");
    EXPECT_EQ(page->headerLines, std::vector<std::string>{"Accept: */*"});
    EXPECT_EQ(FetchExchange("http://h.example:8080")->HostLine(), "h.example:8080");

    // A URL without http or https, or without a host, gives no exchange.
    for (const char* refused : {"ftp://h/x", "file:///etc/passwd", "h.example/x", "http://"}) {
        EXPECT_FALSE(FetchExchange(refused)) << refused;
    }
}

TEST(HttpExchange, SendRefusesUrlsWithoutAUsableHostOrPort) {
    // Refused: a query right after the host, an empty host, ports out of range, negative ports and
    // user info.
    for (const char* url : {"http://host?x=1", "http:///x", "http://host:70000/x",
                            "http://host:-1/x", "http://user@host/x"}) {
        EXPECT_FALSE(SendExchange(url, "GET", "", "", std::nullopt)) << url;
    }
    // An empty port after the colon is accepted and falls back to 80.
    auto hop = SendExchange("http://host:/x", "GET", "  \xA1\xA1 ", "", std::nullopt);
    ASSERT_TRUE(hop);
    EXPECT_EQ(hop->port, 80) << "no digits after the colon: the default port";
    EXPECT_EQ(hop->proxy, HttpExchange::Proxy::Direct) << "a blank proxy text means none";
}

}  // namespace
}  // namespace corvale::net
