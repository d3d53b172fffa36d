// Wire tests of the request engine against servers on 127.0.0.1 that record the raw bytes they
// receive.

#include "net/request_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

#include "tests/net/loopback_server.h"

namespace corvale::net {
namespace {

using namespace std::chrono_literals;
using testing::Answer;
using testing::LoopbackServer;
using testing::ReceivedRequest;
using testing::Reply;

// The default Accept line the engine adds when the caller gives none.
const std::string kDefaultAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";
const std::string kUserAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
const std::string kLanguage = "Accept-Language: zh-cn";
const std::string kFormType = "Content-Type: application/x-www-form-urlencoded";

// The Host line the engine sends to a loopback server always includes the port.
std::string HostLine(const LoopbackServer& server) {
    return "Host: 127.0.0.1:" + std::to_string(server.port());
}

// Matches by prefix and case, so passing "Cookie: " or "Cookie" chooses how strict the search is.
// The first matching line wins.
std::optional<std::string> FindHeader(const ReceivedRequest& request, std::string_view name) {
    for (const std::string& line : request.HeaderLines()) {
        if (line.starts_with(name)) return line;
    }
    return std::nullopt;
}

// A plain 200 answer with body "ok", used by tests that inspect only what was sent.
Reply Ok(const ReceivedRequest&) { return Answer(200, "ok"); }

// Requests to loopback must not wander off to a proxy of the environment; tests that want one
// set it themselves. The variables are put back afterwards.
class RequestEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kProxyVariables) {
            // Only variables that are set are saved; every variable is unset for the test.
            if (const char* value = std::getenv(name)) saved_[name] = value;
            unsetenv(name);
        }
    }
    void TearDown() override {
        // Unsets first, so a variable a test set but that was unset before the test does not stay
        // behind.
        for (const char* name : kProxyVariables) unsetenv(name);
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }

private:
    static constexpr const char* kProxyVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                                      "HTTPS_PROXY", "all_proxy",  "ALL_PROXY",
                                                      "no_proxy",    "NO_PROXY"};
    std::map<std::string, std::string> saved_;
};

struct LinesCase {
    const char* name;
    std::string method;
    std::string extraHeaders;
    std::string body;
    std::string verb;                // as it must appear on the request line
    // The caller's lines come first. After them come the engine's Accept, Referer (the URL itself)
    // and Accept-Language, each unless the caller already names it, then Content-Type and
    // Content-Length for a POST with a body.
    std::vector<std::string> block;  // header lines before User-Agent and Host, in order
    std::string sentBody;
};

TEST_F(RequestEngineTest, SendsTheHeaderLinesInTheirOrderAndCompletesTheCallersBlock) {
    LoopbackServer server(Ok);
    RequestEngine engine;
    const std::string url = server.Url("/post/sz1.php?pid=k1");
    const std::string referer = "Referer: " + url;
    // An empty method means GET, and GET drops the body. A caller line whose name merely contains
    // Referer suppresses the default Referer. A caller's content-type suppresses the form type,
    // but a caller's Content-Length is followed by the engine's own. A lower-case "post" goes out
    // as written. A final CRLF missing from the block is added.
    const LinesCase cases[] = {
        {"form post",
         "POST",
         "",
         "btn3=1",
         "POST",
         {kDefaultAccept, referer, kLanguage, kFormType, "Content-Length: 6"},
         "btn3=1"},
        {"get drops its body", "", "", "x=1", "GET", {kDefaultAccept, referer, kLanguage}, ""},
        {"a name anywhere suppresses the default",
         "GET",
         "X-Referer: x\r\n",
         "",
         "GET",
         {"X-Referer: x", kDefaultAccept, kLanguage},
         ""},
        {"names match in any case",
         "GET",
         "accept: text/html\r\n",
         "",
         "GET",
         {"accept: text/html", referer, kLanguage},
         ""},
        {"the caller's length stays",
         "POST",
         "Content-Length: 6\r\n",
         "btn3=1",
         "POST",
         {"Content-Length: 6", kDefaultAccept, referer, kLanguage, kFormType, "Content-Length: 6"},
         "btn3=1"},
        {"the caller's type stays",
         "POST",
         "content-type: text/plain\r\n",
         "a",
         "POST",
         {"content-type: text/plain", kDefaultAccept, referer, kLanguage, "Content-Length: 1"},
         "a"},
        {"lower-case post",
         "post",
         "",
         "btn3=1",
         "post",
         {kDefaultAccept, referer, kLanguage, kFormType, "Content-Length: 6"},
         "btn3=1"},
        {"post without body", "POST", "", "", "POST", {kDefaultAccept, referer, kLanguage}, ""},
        {"a block without its last line end",
         "GET",
         "X-A: 1",
         "",
         "GET",
         {"X-A: 1", kDefaultAccept, referer, kLanguage},
         ""},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block = c.extraHeaders;
        // An empty proxy text means no proxy. The block is passed by pointer, so the engine writes
        // the completed block back into it.
        EXPECT_EQ(engine.SendHttpRequest(url, c.method, "", &block, c.body), "ok");

        ReceivedRequest request = server.Requests().back();
        EXPECT_EQ(request.RequestLine(), c.verb + " /post/sz1.php?pid=k1 HTTP/1.1");
        std::vector<std::string> expected = c.block;
        // User-Agent and Host always close the header, after everything else.
        expected.push_back(kUserAgent);
        expected.push_back(HostLine(server));
        EXPECT_EQ(request.HeaderLines(), expected);
        EXPECT_EQ(request.body, c.sentBody);

        std::string completed;
        for (const std::string& line : c.block) completed += line + "\r\n";
        // The written-back block holds only the lines before User-Agent, each ending in CRLF.
        EXPECT_EQ(block, completed) << "the caller's variable holds the block as sent";
    }
}

TEST_F(RequestEngineTest, OtherMethodsSendNothingAndReturnTheFailureBlock) {
    LoopbackServer server(Ok);
    RequestEngine engine;
    // A method with surrounding space or a trailing CRLF is refused just like PUT and DELETE.
    for (const char* method : {"PUT", "DELETE", " GET", "GET\r\n"}) {
        std::string headers = "untouched";
        // A refused request returns 255 NUL bytes and leaves the headers variable as it was.
        EXPECT_EQ(engine.SendHttpRequest(server.Url("/x"), method, "", nullptr, "b=1", &headers),
                  std::string(255, '\0'))
            << method;
        EXPECT_EQ(headers, "untouched");
        EXPECT_EQ(engine.SendHttpRequestText(server.Url("/x"), method), "");
    }
    // The engine still works afterwards, and this is the first request the server ever sees.
    EXPECT_EQ(engine.SendHttpRequest(server.Url("/after")), "ok");
    ASSERT_EQ(server.Requests().size(), 1u) << "nothing reached the server before";
    EXPECT_EQ(server.Requests()[0].RequestLine(), "GET /after HTTP/1.1");
}

// An answer with an error status is a gateway's or the web server's page, not the script's
// answer: it ends as a request without an answer does, whatever its body, and only its status
// tells it apart. Its cookies are kept, as a browser keeps them.
TEST_F(RequestEngineTest, AnErrorStatusIsAFailedRequestWhateverItsBody) {
    // Eleven bytes with a NUL at index 2, so any text-based read would stop after "ab".
    const std::string page("ab\0cd 1 2 3", 11);
    LoopbackServer server([&](const ReceivedRequest& request) {
        std::string line = request.RequestLine();
        // For example the line "POST /404 HTTP/1.1" gives "404 HTTP/1.1" after the first slash,
        // and stoi reads 404.
        int status = std::stoi(line.substr(line.find('/') + 1));
        return Answer(status, page, "Set-Cookie: s" + std::to_string(status) + "=1\r\n");
    });
    RequestEngine engine;
    // The list covers the edges 399/400 and 599, which separate success from failure.
    for (int status : {200, 201, 204, 302, 399, 400, 403, 404, 500, 502, 503, 504, 599}) {
        SCOPED_TRACE(status);
        const bool failed = status >= 400;
        // Answer still sends a Content-Length of 11 and the bytes with a 204, but the engine must
        // return no body for it.
        const std::string body = status == 204 ? "" : page;  // a 204 carries no body
        const std::string url = server.Url("/" + std::to_string(status));
        std::string headers;
        Status sent = -1;
        std::string answer =
            engine.SendHttpRequest(url, "POST", "", nullptr, "k=v", &headers, {}, &sent);
        EXPECT_EQ(answer, failed ? "" : body);
        // A failed request's headers are 1024 spaces, so they never start with a status line.
        EXPECT_EQ(headers.starts_with("HTTP/1.1 " + std::to_string(status)), !failed);
        if (failed) {
            EXPECT_EQ(headers, std::string(1024, ' '));
        }
        // The status is reported even when the answer itself counts as failed.
        EXPECT_EQ(sent, status);
        // The text form stops at the NUL, leaving "ab".
        EXPECT_EQ(engine.SendHttpRequestText(url), failed || status == 204 ? "" : "ab");
        Status fetched = -1;
        EXPECT_EQ(engine.FetchPage(url, {}, &fetched), failed ? "" : body);
        EXPECT_EQ(fetched, status);
    }
    const std::vector<Cookie> kept = engine.exportCookies();
    // The cookie from the failing 502 answer was still stored.
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(),
                            [](const Cookie& cookie) { return cookie.name == "s502"; }));

    Status none = -1;
    EXPECT_EQ(engine.FetchPage("ftp://127.0.0.1/x", {}, &none), "");
    // A URL that is never sent reports status 0.
    EXPECT_EQ(none, 0);
}

// At exit every request still in flight after the grace, and every later one, ends at once as
// failed; one answered within the grace is answered as usual.
TEST_F(RequestEngineTest, AbandonedRequestsEndAtOnceAsFailed) {
    // Never stalls: without the abandonment only the total time-out would end it.
    auto trickle = [](const ReceivedRequest&) {
        Reply reply;
        reply.kind = Reply::Kind::Trickle;
        // The header promises 100000 bytes that then come one every 200 ms, so neither the stall
        // rule nor a quick end applies.
        reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
        reply.trickled = std::string(100000, 't');
        reply.trickleGap = 200ms;
        return reply;
    };
    LoopbackServer pageServer(trickle);  // each serves one connection at a time
    LoopbackServer formServer(trickle);
    LoopbackServer quick(Ok);
    RequestEngine engine;
    std::string page = "unset";
    std::string form = "unset";
    Status pageStatus = -1;
    Status formStatus = -1;
    // Each call runs on its own thread because it blocks until abandoned.
    std::thread pageCaller([&] { page = engine.FetchPage(pageServer.Url("/p"), {}, &pageStatus); });
    std::thread formCaller([&] {
        form = engine.SendHttpRequest(formServer.Url("/f"), "POST", "", nullptr, "k=v", nullptr, {},
                                      &formStatus);
    });
    // The servers record a request before replying, so these waits ensure both requests are in
    // flight before they are abandoned.
    ASSERT_TRUE(pageServer.WaitForRequests(1, 10s));
    ASSERT_TRUE(formServer.WaitForRequests(1, 10s));
    // A 60 s grace: in-flight requests keep running, and new ones are still answered.
    engine.abandonRequests(60s);
    EXPECT_EQ(engine.FetchPage(quick.Url("/notice")), "ok") << "answered within the grace";
    // A zero grace ends both blocked calls now, with an empty body and status 0.
    engine.abandonRequests(0ms);
    pageCaller.join();  // two minutes, were the requests not abandoned
    formCaller.join();
    EXPECT_EQ(page, "");
    EXPECT_EQ(form, "");
    EXPECT_EQ(pageStatus, 0);
    EXPECT_EQ(formStatus, 0);

    Status later = -1;
    EXPECT_EQ(
        engine.SendHttpRequest(quick.Url("/later"), "GET", "", nullptr, "", nullptr, {}, &later),
        "");
    EXPECT_EQ(later, 0);
    // The request after abandonment never reached the quick server; only /notice did.
    EXPECT_EQ(quick.Requests().size(), 1u) << "nothing is sent once requests are abandoned";
}

TEST_F(RequestEngineTest, FetchPageSendsAnHttp10GetWithItsOwnLines) {
    LoopbackServer server(Ok);
    RequestEngine engine;
    EXPECT_EQ(engine.FetchPage(server.Url("/wdwj.php?pid=7&ml=3&yms=2")), "ok");
    ReceivedRequest request = server.Requests().back();
    // FetchPage sends HTTP/1.0 with the target as given, and only Accept, User-Agent and Host; no
    // Referer or language line.
    EXPECT_EQ(request.RequestLine(), "GET /wdwj.php?pid=7&ml=3&yms=2 HTTP/1.0");
    EXPECT_EQ(request.HeaderLines(),
              (std::vector<std::string>{"Accept: */*", kUserAgent, HostLine(server)}));
    EXPECT_EQ(request.body, "");

    EXPECT_EQ(engine.FetchPage(""), "");
    EXPECT_EQ(engine.FetchPage("ftp://127.0.0.1/x"), "");
    // An empty URL and an ftp URL reach no server.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(RequestEngineTest, OneCookieStoreServesBothWaysIn) {
    LoopbackServer server([](const ReceivedRequest& request) {
        std::string line = request.RequestLine();
        if (line.find("/login") != std::string::npos) {
            return Answer(200, "in", "Set-Cookie: sid=abc; path=/\r\nSet-Cookie: theme=dark\r\n");
        }
        if (line.find("/sc/page") != std::string::npos) {
            return Answer(200, "sc", "Set-Cookie: scoped=1\r\n");
        }
        if (line.find("/big/set") != std::string::npos) {
            return Answer(200, "big",
                          "X-Padding: " + std::string(1100, 'p') + "\r\nSet-Cookie: big=1\r\n");
        }
        return Answer(200, "page");
    });
    RequestEngine engine;

    // The cookies of SendHttpRequest's answer hold for the whole host, even without a path.
    std::string headers;
    EXPECT_EQ(engine.SendHttpRequest(server.Url("/member/login.php"), "POST", "", nullptr, "a=1",
                                     &headers),
              "in");
    EXPECT_TRUE(headers.starts_with("HTTP/1.1 200")) << headers;
    EXPECT_NE(headers.find("Set-Cookie: sid=abc; path=/\r\nSet-Cookie: theme=dark\r\n"),
              std::string::npos);

    engine.SendHttpRequest(server.Url("/post/x.php"));
    // The engine's Cookie line comes after Host. sid and theme share path "/" and keep the order
    // they were set in.
    EXPECT_EQ(server.Requests().back().HeaderLines().back(), "Cookie: sid=abc; theme=dark");
    engine.FetchPage(server.Url("/list.php"));
    EXPECT_EQ(server.Requests().back().HeaderLines(),
              (std::vector<std::string>{"Accept: */*", kUserAgent, HostLine(server),
                                        "Cookie: sid=abc; theme=dark"}));

    // A page's cookie without a path stays in the page's directory.
    engine.FetchPage(server.Url("/sc/page.php"));
    engine.FetchPage(server.Url("/sc/other.php"));
    // Path /sc is longer than "/", so scoped=1 comes first.
    EXPECT_EQ(server.Requests().back().HeaderLines().back(),
              "Cookie: scoped=1; sid=abc; theme=dark");
    // /list.php is outside /sc, so scoped=1 is not sent here.
    engine.FetchPage(server.Url("/list.php"));
    EXPECT_EQ(server.Requests().back().HeaderLines().back(), "Cookie: sid=abc; theme=dark");

    // A header block beyond 1024 bytes is not handed back; its cookies are kept as a page's.
    EXPECT_EQ(engine.SendHttpRequest(server.Url("/big/set.php"), "GET", "", nullptr, "", &headers),
              "big");
    // The 1100-byte padding pushes the head past 1024 bytes, so 1024 spaces come back instead.
    EXPECT_EQ(headers, std::string(1024, ' '));
    engine.SendHttpRequest(server.Url("/big/get.php"));
    // big=1 went to the /big directory, which puts it first for /big/get.php.
    EXPECT_EQ(server.Requests().back().HeaderLines().back(), "Cookie: big=1; sid=abc; theme=dark");

    // An imported cookie, with the fields not listed left at their defaults, joins the same store
    // and is sent by both calls.
    engine.importCookie({"127.0.0.1", "/", "view", "1"});
    engine.SendHttpRequest(server.Url("/next"));
    EXPECT_EQ(server.Requests().back().HeaderLines().back(), "Cookie: sid=abc; theme=dark; view=1");

    std::vector<std::string> names;
    for (const Cookie& cookie : engine.exportCookies()) {
        EXPECT_EQ(cookie.domain, "127.0.0.1");
        names.push_back(cookie.name);
    }
    // Export keeps creation order, across both ways of setting a cookie and the import.
    EXPECT_EQ(names, (std::vector<std::string>{"sid", "theme", "scoped", "big", "view"}));
}

TEST_F(RequestEngineTest, FollowsRedirectsWithoutCarryingCookiesToOtherHosts) {
    LoopbackServer other([](const ReceivedRequest&) { return Answer(200, "other host"); });
    // The other server is reached under the name localhost, a different cookie host from
    // 127.0.0.1.
    const std::string otherUrl = "http://localhost:" + std::to_string(other.port()) + "/there";
    LoopbackServer server([&](const ReceivedRequest& request) {
        std::string line = request.RequestLine();
        auto redirect = [](int status, const std::string& to, const std::string& more = "") {
            return Answer(status, "moved", "Location: " + to + "\r\n" + more);
        };
        if (line.starts_with("POST /start"))
            return redirect(302, "next.php", "Set-Cookie: sid=s1; path=/\r\n");
        if (line.starts_with("POST /again")) return redirect(307, "/next.php");
        if (line.find("/away") != std::string::npos) return redirect(302, otherUrl);
        if (line.find("/file") != std::string::npos) return redirect(302, "file:///etc/passwd");
        if (line.find("/loop") != std::string::npos) return redirect(302, "/loop");
        return Answer(200, "arrived");
    });
    RequestEngine engine;

    // The 302 to "next.php" from /start resolves to /next.php and becomes a GET.
    EXPECT_EQ(engine.SendHttpRequest(server.Url("/start"), "POST", "", nullptr, "a=1"), "arrived");
    ReceivedRequest followed = server.Requests().back();
    EXPECT_EQ(followed.RequestLine(), "GET /next.php HTTP/1.1");
    EXPECT_EQ(FindHeader(followed, "Cookie: "), "Cookie: sid=s1") << "set by the redirect itself";
    EXPECT_FALSE(FindHeader(followed, "Content-Length"));
    EXPECT_FALSE(FindHeader(followed, "Content-Type"));
    EXPECT_EQ(followed.body, "");

    EXPECT_EQ(engine.SendHttpRequest(server.Url("/again"), "POST", "", nullptr, "b=2"), "arrived");
    // A 307 keeps POST and resends the body.
    EXPECT_EQ(server.Requests().back().RequestLine(), "POST /next.php HTTP/1.1");
    EXPECT_EQ(server.Requests().back().body, "b=2");

    EXPECT_EQ(engine.FetchPage(server.Url("/away")), "other host");
    ASSERT_EQ(other.Requests().size(), 1u);
    // A followed FetchPage stays HTTP/1.0, and its Host line names the new host and port.
    EXPECT_EQ(other.Requests()[0].RequestLine(), "GET /there HTTP/1.0");
    EXPECT_EQ(FindHeader(other.Requests()[0], "Host: "),
              "Host: localhost:" + std::to_string(other.port()));
    EXPECT_FALSE(FindHeader(other.Requests()[0], "Cookie")) << "sid belongs to 127.0.0.1";

    // An unfollowed redirect returns the redirect's own body.
    EXPECT_EQ(engine.SendHttpRequest(server.Url("/file")), "moved") << "file:// is not followed";

    size_t before = server.Requests().size();
    EXPECT_EQ(engine.FetchPage(server.Url("/loop")), "moved");
    // Ten redirects are followed; then the last redirect's body is returned.
    EXPECT_EQ(server.Requests().size() - before, 11u) << "the request and ten redirects";
}

TEST_F(RequestEngineTest, EscapesUnsafeUrlBytesAndNeverSendsALineBreakFromText) {
    LoopbackServer server(Ok);
    RequestEngine engine;
    // The URL carries a space, bytes above 0x7F and a CRLF that would start a header.
    const std::string url = server.Url("/tjwj.php?wjdl=a b\xC4\xE3.txt&bsm=k\r\nX-Injected: 1");
    std::string block = "X-Name: a\rb\nc\r\n";
    engine.SendHttpRequest(url, "GET", "", &block);
    ReceivedRequest request = server.Requests().back();
    // Space, bytes above 0x7F, CR and LF are all percent-encoded, so the request line stays a
    // single line.
    EXPECT_EQ(request.RequestLine(),
              "GET /tjwj.php?wjdl=a%20b%C4%E3.txt&bsm=k%0D%0AX-Injected:%201 HTTP/1.1");
    // The default Referer carries the same escaped URL.
    EXPECT_EQ(FindHeader(request, "Referer: "),
              "Referer: http://127.0.0.1:" + std::to_string(server.port()) +
                  "/tjwj.php?wjdl=a%20b%C4%E3.txt&bsm=k%0D%0AX-Injected:%201");
    // A lone CR or LF inside a caller's line becomes a space, keeping it one header line.
    EXPECT_EQ(request.HeaderLines().front(), "X-Name: a b c");
    EXPECT_FALSE(FindHeader(request, "X-Injected"));

    engine.FetchPage(server.Url("/a b?q=\xC4\xE3"));
    EXPECT_EQ(server.Requests().back().RequestLine(), "GET /a%20b?q=%C4%E3 HTTP/1.0");
}

TEST_F(RequestEngineTest, NoServerCanHoldARequestForEver) {
    // A server that says nothing: the stall rule alone hangs up on it.
    EngineOptions stallOnly;
    // A total time-out of 0 is not applied, so only the one-second stall rule can end the silent
    // request.
    stallOnly.stallTimeoutMs = 1000;
    stallOnly.totalTimeoutMs = 0;
    RequestEngine patient(stallOnly);
    LoopbackServer silent([](const ReceivedRequest&) {
        Reply reply;
        reply.kind = Reply::Kind::Silent;
        return reply;
    });
    std::string headers;
    EXPECT_EQ(patient.SendHttpRequest(silent.Url("/x"), "GET", "", nullptr, "", &headers), "");
    // A request ended by the stall rule returns the same 1024-space block as any failed one.
    EXPECT_EQ(headers, std::string(1024, ' '));
    EXPECT_EQ(patient.FetchPage(silent.Url("/x")), "");
    // Polls for up to 300 × 10 ms = 3 s for the server to notice both hang-ups.
    for (int i = 0; i < 300 && silent.ClientHangUps() < 2; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(silent.ClientHangUps(), 2) << "the client gave up, not the server";

    int closedPort = 0;
    {
        LoopbackServer gone(Ok);
        closedPort = gone.port();
    }
    // The server was destroyed with its socket closed, so the connection fails and the call
    // returns empty.
    EXPECT_EQ(patient.SendHttpRequest("http://127.0.0.1:" + std::to_string(closedPort) + "/x"), "");

    // Twenty bytes a second never stall; the total time-out ends it with what was read.
    EngineOptions quick;
    quick.stallTimeoutMs = 1000;
    // A byte every 50 ms never stalls for a second, so the 1.5 s total ends the read. At about 20
    // bytes a second, well under 1000 arrive.
    quick.totalTimeoutMs = 1500;
    quick.maxBodyBytes = 1000;
    RequestEngine engine(quick);
    const std::string body(1000, 'b');
    LoopbackServer trickling([&](const ReceivedRequest&) {
        Reply reply;
        reply.kind = Reply::Kind::Trickle;
        reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
        reply.trickled = body;
        reply.trickleGap = 50ms;
        return reply;
    });
    std::string partial = engine.FetchPage(trickling.Url("/slow"));
    EXPECT_FALSE(partial.empty());
    EXPECT_LT(partial.size(), body.size());
    // What arrived is returned as is: a prefix of the body.
    EXPECT_EQ(partial, body.substr(0, partial.size()));

    // A page beyond the size cap is cut to it.
    LoopbackServer huge(
        [](const ReceivedRequest&) { return Answer(200, std::string(200000, 'h')); });
    // maxBodyBytes of 1000 cuts the 200000-byte body to its first 1000 bytes.
    EXPECT_EQ(engine.SendHttpRequest(huge.Url("/huge")), std::string(1000, 'h'));
}

TEST_F(RequestEngineTest, AWaiterPumpsWhileItsRequestRunsAndMaySendMeanwhile) {
    LoopbackServer server([](const ReceivedRequest& request) {
        bool slow = request.RequestLine().find("/slow") != std::string::npos;
        Reply reply = Answer(200, slow ? "slow" : "nested");
        // The delay keeps the outer request pending, so the waiter runs at least once.
        if (slow) reply.delay = 200ms;
        return reply;
    });
    RequestEngine engine;
    int waits = 0;
    int pumps = 0;
    std::string nested;
    // The waiter gets a predicate for the outer request. On its first pump it starts a second
    // request through the same engine, which must complete while the first is still waiting.
    Waiter pump = [&](const std::function<bool()>& done) {
        ++waits;
        while (!done()) {
            if (++pumps == 1) nested = engine.FetchPage(server.Url("/nested"));
            std::this_thread::sleep_for(1ms);
        }
    };
    EXPECT_EQ(engine.SendHttpRequest(server.Url("/slow"), "GET", "", nullptr, "", nullptr, pump),
              "slow");
    // The waiter is called once per request, not once per pump.
    EXPECT_EQ(waits, 1);
    EXPECT_GE(pumps, 1);
    EXPECT_EQ(nested, "nested");
    EXPECT_EQ(engine.FetchPage(server.Url("/slow"), pump), "slow");
    EXPECT_EQ(waits, 2);
}

TEST_F(RequestEngineTest, ServesManyCallersAtOnce) {
    LoopbackServer server([](const ReceivedRequest& request) {
        std::string line = request.RequestLine();
        // Echoes the request target. For example "GET /c1/3 HTTP/1.0" gives "/c1/3", the text
        // between the first and last space.
        return Answer(200, line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1));
    });
    RequestEngine engine;
    std::vector<std::thread> callers;
    std::vector<std::vector<std::string>> answers(4);
    for (int caller = 0; caller < 4; ++caller) {
        // Each thread writes only its own answers entry, so the vector needs no lock.
        callers.emplace_back([&, caller] {
            for (int i = 0; i < 5; ++i) {
                std::string path = "/c" + std::to_string(caller) + "/" + std::to_string(i);
                // Even i uses SendHttpRequest and odd i uses FetchPage, so both paths run at the
                // same time.
                answers[caller].push_back(i % 2 ? engine.FetchPage(server.Url(path))
                                                : engine.SendHttpRequest(server.Url(path)));
            }
        });
    }
    for (std::thread& caller : callers) caller.join();
    for (int caller = 0; caller < 4; ++caller) {
        for (int i = 0; i < 5; ++i) {
            // Every answer must match its own path; a crossed answer between callers would fail
            // here.
            EXPECT_EQ(answers[caller][i], "/c" + std::to_string(caller) + "/" + std::to_string(i));
        }
    }
}

TEST_F(RequestEngineTest, SendGoesDirectOrThroughItsGivenProxyAndFetchFollowsTheEnvironment) {
    LoopbackServer proxy([](const ReceivedRequest&) { return Answer(200, "via proxy"); });
    LoopbackServer origin([](const ReceivedRequest&) { return Answer(200, "direct"); });
    const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.port());
    RequestEngine engine;

    EXPECT_EQ(engine.SendHttpRequest("http://proxied.example/x?y=1", "GET", proxyAddress),
              "via proxy");
    ReceivedRequest viaProxy = proxy.Requests().back();
    // Through a proxy the request line carries the absolute URL, and Host names the origin.
    EXPECT_EQ(viaProxy.RequestLine(), "GET http://proxied.example/x?y=1 HTTP/1.1");
    EXPECT_EQ(FindHeader(viaProxy, "Host: "), "Host: proxied.example");
    EXPECT_FALSE(FindHeader(viaProxy, "Proxy-Connection"));

    // The fixture restores the environment after the test, so this setting stays within the test.
    setenv("http_proxy", ("http://" + proxyAddress).c_str(), 1);
    EXPECT_EQ(engine.FetchPage("http://proxied.example/page"), "via proxy");
    EXPECT_EQ(proxy.Requests().back().RequestLine(), "GET http://proxied.example/page HTTP/1.0");
    // SendHttpRequest ignores the environment's proxy, and a proxy text of only spaces also means
    // a direct connection.
    EXPECT_EQ(engine.SendHttpRequest(origin.Url("/x")), "direct");
    EXPECT_EQ(engine.SendHttpRequest(origin.Url("/x"), "GET", "   "), "direct");
    // Only the explicit proxy request and the FetchPage reached the proxy.
    EXPECT_EQ(proxy.Requests().size(), 2u);
}

}  // namespace
}  // namespace corvale::net
