#pragma once
// A small HTTP server on 127.0.0.1 for wire tests. It listens on a free port, records the raw
// bytes of every request it receives and answers each with what the test's handler returns.
// One connection at a time, one request per connection; every wait is bounded, and the
// destructor stops the server thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvale::net::testing {

struct ReceivedRequest {
    std::string head;  // request line and header lines, each ending in CRLF, and the blank line
    std::string body;

    std::string RequestLine() const;
    std::vector<std::string> HeaderLines() const;  // in order, without line ends
};

struct Reply {
    enum class Kind {
        Send,     // send bytes and close
        Silent,   // send nothing; hold the connection until the client gives up
        Trickle,  // send bytes, then trickled one byte every trickleGap
    };
    Kind kind = Kind::Send;
    std::string bytes;
    std::string trickled;
    std::chrono::milliseconds delay{0};  // before the first byte
    std::chrono::milliseconds trickleGap{100};
};

// An answer with the given status, extra header lines (each ending in CRLF) and body, with a
// Content-Length and "Connection: close".
Reply Answer(int status, std::string_view body, std::string_view headerLines = "");

class LoopbackServer {
public:
    using Handler = std::function<Reply(const ReceivedRequest&)>;

    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:port" + path
    std::string Url(std::string_view path) const;
    std::vector<ReceivedRequest> Requests() const;
    // Waits (at most `limit`) until `count` requests have arrived.
    bool WaitForRequests(size_t count, std::chrono::milliseconds limit) const;
    // Silent answers whose connection the client closed (rather than the server's own limit).
    int ClientHangUps() const { return clientHangUps_; }

private:
    void Serve();
    void HandleConnection(int client);

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> clientHangUps_{0};
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<ReceivedRequest> requests_;
    std::thread thread_;
};

}  // namespace corvale::net::testing
