#pragma once
// The one request engine of the client. A single request thread owns every web request and the
// cookie store (libcurl cannot share a cookie store between threads safely); callers hand it a
// request and wait for the answer. A caller on the window thread passes a Waiter that pumps the
// window's events, so the window stays responsive while its request runs.
//
// Both ways in share one cookie store: every answer's Set-Cookie lines go into it (on redirects
// too) and every later request to a matching host carries them. Redirects are followed, to http
// and https only. An answer with an error status (4xx, 5xx: a gateway's "502 Bad Gateway" page,
// say) is not the script's answer: it counts as a failed request, exactly as no answer does (an
// empty body, a header block of blanks); only its cookies are kept, as a browser keeps them.
// No request hangs: see EngineOptions; and at exit, abandonRequests ends what still runs.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/cookie.h"

namespace corvale::net {

// Called by the waiting caller with a predicate that turns true when the request has ended.
// It must return only once done() holds. Empty Waiter: block on a condition variable.
using Waiter = std::function<void(const std::function<bool()>& done)>;

// The HTTP status of a request's final answer, for callers that tell a failed request from an
// empty answer: 0 when no answer came (no connection, a time-out or reset before the status
// line, a request abandoned at exit, nothing sent). A status of 400 or more is a failed request.
using Status = long;

struct EngineOptions {
    long connectTimeoutMs = 15000;  // a server that never accepts
    long stallTimeoutMs = 30000;    // a server that stops sending (whole seconds, at least 1)
    long totalTimeoutMs = 120000;   // a server that trickles; per request, redirects included;
                                    // 0 = none beyond the stall rule
    long long maxBodyBytes = 32LL * 1024 * 1024;  // answers beyond this are cut to it
};

// Thread-safe: every member may be called from any thread, several at once. A request may be
// made while another runs on the same thread (a pumping Waiter runs event handlers that send).
// Destroy the engine only after every caller has returned: the destructor ends the transfers
// still running and joins the request thread.
class RequestEngine {
public:
    explicit RequestEngine(EngineOptions options = {});
    ~RequestEngine();
    RequestEngine(const RequestEngine&) = delete;
    RequestEngine& operator=(const RequestEngine&) = delete;

    // One GET or POST with the default header lines completed into *extraHeaders. Returns the
    // body; 255 zero bytes for a method other than GET/POST (nothing sent); empty when nothing
    // could be read or the answer has an error status. The verb goes out as given ("post" stays
    // lower case); connects directly unless proxy (host:port) is not blank, then through that HTTP
    // proxy. *responseHeaders gets the raw header block of the answer when it fits in 1024 bytes
    // with its NUL, else (and for a failed request) 1024 blanks; the Set-Cookie lines of a block
    // that fits are stored for the whole host (path "/" unless the cookie names one), those of any
    // other answer for the directory of its path. *status (optional) gets the final answer's
    // status.
    std::string SendHttpRequest(const std::string& url, const std::string& method = "",
                                const std::string& proxy = "", std::string* extraHeaders = nullptr,
                                const std::string& body = "",
                                std::string* responseHeaders = nullptr, const Waiter& wait = {},
                                Status* status = nullptr);
    // The same, body cut at its first NUL byte.
    std::string SendHttpRequestText(const std::string& url, const std::string& method = "",
                                    const std::string& proxy = "",
                                    std::string* extraHeaders = nullptr,
                                    const std::string& body = "",
                                    std::string* responseHeaders = nullptr, const Waiter& wait = {},
                                    Status* status = nullptr);
    // Plain HTTP/1.0 GET of an http or https page through the proxy settings of the environment;
    // empty on failure (an error status included), the bytes read so far when the answer breaks
    // off.
    std::string FetchPage(const std::string& url, const Waiter& wait = {},
                          Status* status = nullptr);

    // The program is ending: every request still running `grace` from now, and every request
    // made after that, ends at once as failed (status 0), so no caller keeps the exit waiting
    // for a server that trickles or never answers. Requests that end within the grace (a
    // notice sent on the way out) are answered as usual.
    void abandonRequests(std::chrono::milliseconds grace);

    // Cookie exchange with the HTML views (thread-safe). Importing an expired cookie deletes the
    // stored one of the same domain, path and name.
    std::vector<Cookie> exportCookies();
    void importCookie(const Cookie& cookie);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvale::net
