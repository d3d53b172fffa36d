/*
 * Checks CookieJar directly, without any network, at the fixed clock kNow. The first test stores
 * one Set-Cookie per case in a fresh jar and checks which hosts get "a=1" back. The later tests
 * cover path and Secure scoping, the order of the Cookie line, replacement and expiry, import and
 * export in creation order, and the bound on the number of cookies kept.
 */
#include "net/cookie_jar.h"

#include <gtest/gtest.h>

namespace corvale::net {
namespace {

// A fixed time in seconds, so Max-Age and Expires checks do not depend on the real clock.
constexpr long long kNow = 1'700'000'000;

// Builds an origin for a host; the path defaults to "/" and secure to false.
CookieOrigin At(std::string host, std::string path = "/", bool secure = false) {
    return {std::move(host), std::move(path), secure};
}

struct DomainCase {
    std::string setCookie;
    std::string fromHost;
    bool stored;
    // Hosts whose CookieLine must be exactly "a=1".
    std::vector<std::string> sentTo;
    // Hosts whose CookieLine must be empty.
    std::vector<std::string> notSentTo;
};

TEST(CookieJar, KeepsCookiesOnTheirHostOrDomainAndRefusesForeignOnes) {
    // A cookie without Domain is host-only: the parent domain and subdomains get nothing. A Domain
    // that the host falls under covers that domain and its subdomains, and a leading dot or upper
    // case in it changes nothing. A foreign domain, a mere suffix match ("ample.com"), a single
    // label or a public suffix is refused unless the host equals it. Malformed pairs, a bare CR
    // and an oversized value are refused too.
    const DomainCase cases[] = {
        {"a=1", "www.example.com", true, {"www.example.com"}, {"example.com", "x.www.example.com"}},
        {"a=1; Domain=example.com",
         "www.example.com",
         true,
         {"example.com", "other.example.com", "www.example.com"},
         {"badexample.com", "com"}},
        {"a=1; domain=.EXAMPLE.com", "www.example.com", true, {"other.example.com"}, {}},
        {"a=1; Domain=other.com", "www.example.com", false, {}, {"other.com", "www.example.com"}},
        {"a=1; Domain=ample.com", "www.example.com", false, {}, {"ample.com"}},
        {"a=1; Domain=com", "www.example.com", false, {}, {"com", "www.example.com"}},
        // Public suffixes of more than one label: refused unless the host is the suffix itself.
        {"a=1; Domain=com.cn", "pan.example.com.cn", false, {}, {"other.com.cn"}},
        {"a=1; Domain=github.io", "a.github.io", false, {}, {"b.github.io"}},
        {"a=1; Domain=example.com.cn", "pan.example.com.cn", true, {"dl.example.com.cn"}, {}},
        {"a=1; Domain=co.uk", "co.uk", true, {"co.uk"}, {"x.co.uk"}},
        {"a=1; Domain=localhost", "localhost", true, {"localhost"}, {"x.localhost"}},
        {"a=1; Domain=0.0.1", "127.0.0.1", false, {}, {"127.0.0.1"}},
        {"a=1; Domain=127.0.0.1", "127.0.0.1", true, {"127.0.0.1"}, {"1.127.0.0.1"}},
        {"no-equals-sign", "h.example", false, {}, {"h.example"}},
        {"=value", "h.example", false, {}, {"h.example"}},
        {"a=1\rInjected: x", "h.example", false, {}, {"h.example"}},
        {std::string("a=1") + std::string(5000, 'v'), "h.example", false, {}, {"h.example"}},
    };
    for (const DomainCase& c : cases) {
        SCOPED_TRACE(c.setCookie + " from " + c.fromHost);
        CookieJar jar;
        // Store reports whether the cookie was kept. A refused cookie must also leave the jar
        // empty for every host.
        EXPECT_EQ(jar.Store(c.setCookie, At(c.fromHost), kNow), c.stored);
        for (const std::string& host : c.sentTo) EXPECT_EQ(jar.CookieLine(At(host), kNow), "a=1");
        for (const std::string& host : c.notSentTo) EXPECT_EQ(jar.CookieLine(At(host), kNow), "");
    }
}

TEST(CookieJar, ScopesByPathAndSecureAndSendsLongestPathsFirst) {
    CookieJar jar;
    const CookieOrigin page = At("h.example", "/dir/page.php");
    ASSERT_TRUE(jar.Store("top=1; Path=/", page, kNow));
    // Stored from /dir/page.php, this cookie gets the path /dir.
    ASSERT_TRUE(jar.Store("dir=2", page, kNow));  // no Path: the directory of the page
    // Spaces around the name and the value are trimmed, and HttpOnly does not stop the cookie from
    // being sent.
    ASSERT_TRUE(jar.Store(" spaced = 3 ; Secure; HttpOnly", page, kNow));

    EXPECT_EQ(jar.CookieLine(At("h.example", "/dir/other.php"), kNow), "dir=2; top=1");
    // "/dir" itself matches path /dir, while "/director/x" below does not: a path matches only at
    // a "/" boundary.
    EXPECT_EQ(jar.CookieLine(At("h.example", "/dir"), kNow), "dir=2; top=1");
    EXPECT_EQ(jar.CookieLine(At("h.example", "/director/x"), kNow), "top=1");
    EXPECT_EQ(jar.CookieLine(At("h.example", "/"), kNow), "top=1");
    // Only a secure origin gets spaced=3. The two /dir cookies have equal path lengths and keep
    // the order they were stored in, ahead of the shorter "/".
    EXPECT_EQ(jar.CookieLine(At("h.example", "/dir/x", true), kNow), "dir=2; spaced=3; top=1");
}

TEST(CookieJar, ReplacesUpdatesAndDeletesByExpiry) {
    CookieJar jar;
    const CookieOrigin root = At("h.example");
    jar.Store("sid=old; Path=/", root, kNow);
    // The same name, domain and path replace the old value instead of adding a second cookie.
    jar.Store("sid=new; Path=/", root, kNow);
    EXPECT_EQ(jar.CookieLine(root, kNow), "sid=new");

    // Max-Age=0 deletes the stored sid.
    jar.Store("sid=gone; Path=/; Max-Age=0", root, kNow);
    EXPECT_EQ(jar.CookieLine(root, kNow), "");

    jar.Store("a=1; Expires=Wed, 09 Jun 2100 10:18:14 GMT", root, kNow);
    jar.Store("b=2; Max-Age=60; Expires=Thu, 01 Jan 1970 00:00:01 GMT", root, kNow);
    EXPECT_EQ(jar.CookieLine(root, kNow), "a=1; b=2");
    // b carries both attributes; Max-Age=60 wins over a past Expires, so b lives until kNow + 60
    // and is gone at kNow + 61.
    EXPECT_EQ(jar.CookieLine(root, kNow + 61), "a=1") << "Max-Age counts, not Expires";

    // Re-storing a with an Expires in the past deletes it.
    jar.Store("a=x; Expires=Thu, 01 Jan 1970 00:00:01 GMT", root, kNow);
    EXPECT_EQ(jar.CookieLine(root, kNow), "b=2");
}

TEST(CookieJar, ImportsAndExportsForTheHtmlViews) {
    CookieJar jar;
    // A domain with a leading dot and mixed case is imported as "example.com" and is not
    // host-only.
    Cookie shared{".Example.com", "/", "view", "1", false, false, 0};
    ASSERT_TRUE(jar.Import(shared, kNow));
    EXPECT_EQ(jar.CookieLine(At("www.example.com"), kNow), "view=1");

    jar.Store("sid=abc", At("www.example.com", "/a/b.php"), kNow);
    std::vector<Cookie> exported = jar.Export(kNow);
    // Export lists cookies in creation order: the imported one, then the stored one.
    ASSERT_EQ(exported.size(), 2u);
    EXPECT_EQ(exported[0].domain, "example.com");
    EXPECT_FALSE(exported[0].hostOnly);
    EXPECT_EQ(exported[1].domain, "www.example.com");
    // Without a Path, the stored cookie takes the directory of "/a/b.php" and is host-only.
    EXPECT_EQ(exported[1].path, "/a");
    EXPECT_TRUE(exported[1].hostOnly);

    shared.expires = kNow - 1;  // an expired import deletes
    jar.Import(shared, kNow);
    EXPECT_EQ(jar.Export(kNow).size(), 1u);

    // Values containing a line break or a semicolon are refused, and so is an empty domain.
    EXPECT_FALSE(jar.Import({"h.example", "/", "bad", "a\nb"}, kNow));
    EXPECT_FALSE(jar.Import({"h.example", "/", "bad", "a;b"}, kNow));
    EXPECT_FALSE(jar.Import({"", "/", "nodomain", "1"}, kNow));
}

TEST(CookieJar, StaysBoundedWhenAServerSetsEndlessCookies) {
    CookieJar jar;
    const CookieOrigin root = At("h.example");
    // Ten more cookies than the limit, all on one host.
    for (size_t i = 0; i < CookieJar::kMaxCookies + 10; ++i) {
        jar.Store("c" + std::to_string(i) + "=1; Path=/", root, kNow);
    }
    std::vector<Cookie> kept = jar.Export(kNow);
    ASSERT_EQ(kept.size(), CookieJar::kMaxCookies);
    // c0 to c9 were dropped first, so the oldest cookie left is c10.
    EXPECT_EQ(kept.front().name, "c10") << "the oldest go first";
}

}  // namespace
}  // namespace corvale::net
