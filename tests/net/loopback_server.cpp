/*
 * Serves one test's HTTP exchanges on a background thread. The constructor binds a free loopback
 * port and starts Serve. Serve accepts one connection at a time and hands it to HandleConnection,
 * which reads one request, asks the handler for a Reply, records the request under mutex_, wakes
 * waiters on arrived_, and then sends, holds or trickles the reply. Each loop checks stopping_ and
 * polls in 50 ms steps, so the destructor's join returns soon after it sets the flag.
 */
#include "tests/net/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace corvale::net::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A client that sends its request too slowly is dropped without an answer.
constexpr auto kReadLimit = 5s;     // a request must arrive whole within this
constexpr auto kSilentLimit = 20s;  // a silent answer holds the connection at most this long

// Waits until fd is readable or `limit` has passed; false on time-out.
bool WaitReadable(int fd, std::chrono::milliseconds limit) {
    pollfd entry{fd, POLLIN, 0};
    // A poll error counts as not readable, the same as a time-out.
    return poll(&entry, 1, static_cast<int>(limit.count())) > 0;
}

void SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // An error or a zero-byte send ends the attempt, for example when the client has hung up;
        // the caller does not learn the outcome.
        if (sent <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
}

// The value of the last Content-Length line of a request head, 0 when there is none.
size_t ContentLength(const ReceivedRequest& request) {
    size_t length = 0;
    for (const std::string& line : request.HeaderLines()) {
        // The line must be longer than the 15-character name, so there is a value to read. strtoul
        // skips the space, so "Content-Length: 6" gives 6; a value without digits gives 0.
        if (line.size() > 15 && strncasecmp(line.c_str(), "Content-Length:", 15) == 0) {
            length = std::strtoul(line.c_str() + 15, nullptr, 10);
        }
    }
    return length;
}

}  // namespace

// Everything up to the first CRLF; the whole head if there is none.
std::string ReceivedRequest::RequestLine() const { return head.substr(0, head.find("\r\n")); }

std::vector<std::string> ReceivedRequest::HeaderLines() const {
    std::vector<std::string> lines;
    size_t start = head.find("\r\n");
    while (start != std::string::npos) {
        start += 2;
        size_t end = head.find("\r\n", start);
        // An empty line is the blank line that ends the head. For example, "GET / HTTP/1.1\r\nA:
        // 1\r\n\r\n" gives only "A: 1".
        if (end == std::string::npos || end == start) break;
        lines.push_back(head.substr(start, end - start));
        start = end;
    }
    return lines;
}

Reply Answer(int status, std::string_view body, std::string_view headerLines) {
    Reply reply;
    // The reason phrase is always "Status". Content-Length is taken from body.size(), so NUL bytes
    // in the body count. Each extra header line must bring its own CRLF.
    reply.bytes = "HTTP/1.1 " + std::to_string(status) + " Status\r\n" + std::string(headerLines) +
                  "Content-Length: " + std::to_string(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + std::string(body);
    return reply;
}

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname reads the chosen one back into
    // address.
    address.sin_port = 0;  // a free port
    socklen_t size = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("loopback server: cannot listen");
    }
    port_ = ntohs(address.sin_port);
    // The thread starts last, after port_ is known, so a test can build URLs as soon as the
    // constructor returns.
    thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
    // Every wait in the server thread checks this flag within about 50 ms, so the join below does
    // not hang on a client that is still connected.
    stopping_ = true;
    thread_.join();
    close(listener_);
}

std::string LoopbackServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<ReceivedRequest> LoopbackServer::Requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can read it while the thread keeps appending.
    return requests_;
}

bool LoopbackServer::WaitForRequests(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // The predicate is checked under the lock, so requests that arrived before the call count too.
    // Returns false if the limit passes first.
    return arrived_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

void LoopbackServer::Serve() {
    while (!stopping_) {
        if (!WaitReadable(listener_, 50ms)) continue;
        int client = accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        // Handled inline, so a second client waits in the listen backlog until this connection is
        // closed.
        HandleConnection(client);
        close(client);
    }
}

void LoopbackServer::HandleConnection(int client) {
    ReceivedRequest request;
    std::string received;
    auto give_up = Clock::now() + kReadLimit;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    while (!stopping_ && Clock::now() < give_up) {
        if (headEnd != std::string::npos) {
            request.head = received.substr(0, headEnd + 4);
            // Stops once the bytes after the head reach the last Content-Length; with no length
            // header, the head alone completes the request.
            if (received.size() - request.head.size() >= ContentLength(request)) break;
        }
        if (!WaitReadable(client, 50ms)) continue;
        ssize_t got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        received.append(buffer, static_cast<size_t>(got));
        headEnd = received.find("\r\n\r\n");
    }
    // Without a full head, nothing is recorded and no reply is sent.
    if (headEnd == std::string::npos) return;
    request.head = received.substr(0, headEnd + 4);
    request.body = received.substr(request.head.size());
    // The handler runs before the request is recorded, while recording comes before any delay or
    // sending. A test waiting in WaitForRequests therefore sees the request while its reply is
    // still pending.
    Reply reply = handler_(request);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    arrived_.notify_all();

    auto pause = [&](std::chrono::milliseconds length) {
        // Sleeps in 5 ms steps, so stopping_ cuts a long delay or trickle gap short.
        for (auto end = Clock::now() + length; !stopping_ && Clock::now() < end;) {
            std::this_thread::sleep_for(5ms);
        }
    };
    pause(reply.delay);
    switch (reply.kind) {
        case Reply::Kind::Send:
            SendAll(client, reply.bytes);
            break;
        case Reply::Kind::Silent:
            // Held open until the client closes (recv gives 0) or the limit passes.
            for (auto end = Clock::now() + kSilentLimit; !stopping_ && Clock::now() < end;) {
                // A readable socket whose recv gives 0 or an error means the client closed; data
                // from the client is read and the wait goes on.
                if (WaitReadable(client, 50ms) && recv(client, buffer, sizeof buffer, 0) <= 0) {
                    ++clientHangUps_;
                    break;
                }
            }
            break;
        case Reply::Kind::Trickle:
            SendAll(client, reply.bytes);
            for (char byte : reply.trickled) {
                // The first failed send, such as after the client hangs up, stops the trickle.
                if (stopping_ || send(client, &byte, 1, MSG_NOSIGNAL) != 1) break;
                pause(reply.trickleGap);
            }
            break;
    }
}

}  // namespace corvale::net::testing
