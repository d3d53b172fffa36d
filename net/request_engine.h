#pragma once
// The one request engine of the client. A single request thread owns every web request and the
// cookie store (libcurl cannot share a cookie store between threads safely); callers hand it a
// request and wait for the answer. A caller on the window thread passes a Waiter that pumps the
// window's events, so the window stays responsive while its request runs.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvale::net {

// Called by the waiting caller with a predicate that turns true when the request has ended.
// It must return only once done() holds. Empty Waiter: block on a condition variable.
using Waiter = std::function<void(const std::function<bool()>& done)>;

struct Cookie {
    std::string domain;  // host the cookie belongs to
    std::string path;
    std::string name;
    std::string value;
    bool hostOnly = true;
    bool secure = false;
    long long expires = 0;  // unix time, 0 = session cookie
};

struct EngineOptions {
    long connectTimeoutMs = 15000;  // a server that never accepts
    long stallTimeoutMs = 30000;    // a server that stops sending (no byte for this long)
    long totalTimeoutMs = 0;        // 0 = none beyond the stall rule
    long long maxBodyBytes = 256LL * 1024 * 1024;  // answers beyond this are cut
};

class RequestEngine {
public:
    explicit RequestEngine(EngineOptions options = {});
    ~RequestEngine();
    RequestEngine(const RequestEngine&) = delete;
    RequestEngine& operator=(const RequestEngine&) = delete;

    // One GET or POST with the default header lines completed into *extraHeaders. Returns the
    // body; 255 zero bytes for a method other than GET/POST (nothing sent).
    std::string SendHttpRequest(const std::string& url, const std::string& method = "",
                                const std::string& proxy = "", std::string* extraHeaders = nullptr,
                                const std::string& body = "", std::string* responseHeaders = nullptr,
                                const Waiter& wait = {});
    // The same, body cut at its first NUL byte.
    std::string SendHttpRequestText(const std::string& url, const std::string& method = "",
                                    const std::string& proxy = "",
                                    std::string* extraHeaders = nullptr,
                                    const std::string& body = "",
                                    std::string* responseHeaders = nullptr,
                                    const Waiter& wait = {});
    // Plain HTTP/1.0 GET of a page through the proxy settings of the environment; empty on failure.
    std::string FetchPage(const std::string& url, const Waiter& wait = {});

    // Cookie exchange with the HTML views (thread-safe).
    std::vector<Cookie> exportCookies();
    void importCookie(const Cookie& cookie);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvale::net
