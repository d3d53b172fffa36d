// The request engine against a server that misbehaves on purpose. Every request ends by itself
// with at most what arrived; nothing grows without bound; cookies meant for other domains are
// never kept.
#include <gtest/gtest.h>

#include "hostile_server.h"
#include "net/request_engine.h"

namespace corvale::hostile {
namespace {

using net::EngineOptions;
using net::RequestEngine;

TEST(HostileHttp, BrokenAnswersEndWithAtMostWhatArrived) {
    HostileServer server;
    ASSERT_TRUE(server.ready());
    // No total time-out, and a stall rule far longer than any case needs: each case must end on
    // its own account, not by running out of time.
    EngineOptions options;
    options.totalTimeoutMs = 0;
    options.stallTimeoutMs = 60000;
    options.maxBodyBytes = 8 << 20;
    RequestEngine engine(options);
    const std::string file = HostileServer::FileBytes();

    struct Case {
        const char* path;
        std::size_t maxBody;  // the answer is a prefix of the file this long at most
        bool cutAtLimit;      // the answer is exactly options.maxBodyBytes long
    };
    const Case cases[] = {
        {"/reset-mid-body/a", 100000, false},  // a reset after half the body
        {"/short-body/a", 100000, false},      // a close after half the body
        {"/endless-headers/a", 0, false},      // never a body: the header block is broken off
        {"/huge/a", 0, true},                  // 100 MiB: cut at the limit, then hung up on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string headers;
        const std::string sent =
            engine.SendHttpRequest(server.Url(c.path), "GET", "", nullptr, "", &headers);
        const std::string fetched = engine.FetchPage(server.Url(c.path));
        for (const std::string* body : {&sent, &fetched}) {
            if (c.cutAtLimit) {
                EXPECT_EQ(body->size(), static_cast<std::size_t>(options.maxBodyBytes));
            } else {
                EXPECT_LE(body->size(), c.maxBody);
                EXPECT_TRUE(file.compare(0, body->size(), *body) == 0);
            }
        }
        if (std::string_view(c.path).starts_with("/endless-headers")) {
            EXPECT_EQ(headers, std::string(1024, ' '));  // a block that does not fit
        }
    }
    // The engine still serves after all that.
    EXPECT_NE(engine.FetchPage(server.Url("/page/after")), "");
}

TEST(HostileHttp, CookiesForForeignOrTopLevelDomainsAreRefused) {
    HostileServer server;
    ASSERT_TRUE(server.ready());
    RequestEngine engine;
    engine.SendHttpRequest(server.Url("/foreign-cookies/a"));  // harvested for the whole host
    engine.FetchPage(server.Url("/foreign-cookies/b"));        // stored where they came from
    engine.FetchPage(server.Url("/page/same-host"));
    engine.FetchPage(server.UrlAs("localhost", "/page/other-host"));

    const std::vector<std::string> heads = server.RequestHeads();
    ASSERT_EQ(heads.size(), 4u);
    EXPECT_EQ(HeaderValue(heads[2], "Cookie"), "own=1");
    EXPECT_EQ(HeaderValue(heads[3], "Cookie"), std::nullopt);
    for (const net::Cookie& cookie : engine.exportCookies()) {
        EXPECT_EQ(cookie.name, "own");
        EXPECT_EQ(cookie.domain, "127.0.0.1");
    }
}

}  // namespace
}  // namespace corvale::hostile
