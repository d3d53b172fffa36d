#pragma once
// A small HTTP server on 127.0.0.1 for the desktop tests: a free port, one thread per
// connection (a browser opens several at once and may leave one idle), every request recorded,
// each answered by the test's handler, optionally after a delay. Every wait is bounded; the
// destructor stops and joins everything.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corvale::qt::testing {

struct HttpRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::string head;    // request line and header lines
    // The value of the first header of that name (any case), "" when absent.
    std::string header(const std::string& name) const;
};

struct HttpAnswer {
    std::string headerLines;  // extra header lines, each ending in "\r\n"
    std::string body;
    std::string contentType = "text/html; charset=utf-8";
    std::chrono::milliseconds delay{0};  // before the answer is sent
};

class TinyHttpServer {
public:
    using Handler = std::function<HttpAnswer(const HttpRequest&)>;

    explicit TinyHttpServer(Handler handler);
    ~TinyHttpServer();
    TinyHttpServer(const TinyHttpServer&) = delete;
    TinyHttpServer& operator=(const TinyHttpServer&) = delete;

    std::string url(const std::string& path) const;  // "http://127.0.0.1:port" + path
    std::vector<HttpRequest> requests() const;
    // Waits (at most limit) for a request whose target starts with prefix.
    std::optional<HttpRequest> waitForRequest(const std::string& targetPrefix,
                                              std::chrono::milliseconds limit) const;

private:
    void acceptLoop();
    void serve(int client);

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<HttpRequest> requests_;
    std::vector<std::thread> connections_;  // guarded by mutex_
    std::thread acceptor_;
};

}  // namespace corvale::qt::testing
