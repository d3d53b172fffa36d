#include "tiny_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace corvale::qt::testing {

namespace {
// Each poll waits at most 50 ms so loops see stopping_ quickly. kReadLimit bounds how long a
// client may take to send its head, and kHeadLimit stops reading once 64 KiB have arrived without
// a blank line.
constexpr int kPollMs = 50;
constexpr auto kReadLimit = std::chrono::seconds(10);
constexpr size_t kHeadLimit = 64 * 1024;

// Takes the string by value and lowercases the copy; the unsigned char parameter keeps
// std::tolower defined for bytes above 127.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

// True only when poll reports fd ready within ms; a timeout (0) and an error (-1) both read as not
// readable, so callers simply loop again.
bool Readable(int fd, int ms) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, ms) > 0;
}

}  // namespace

// Walks the header lines after the request line, each pass starting just past a CRLF, and compares
// each line's start case-insensitively with the name plus a colon. For the line "Host:  a" and the
// name "host", wanted is "host:" and the value left after the leading spaces are removed is "a". A
// value of only spaces becomes empty, since erase then runs to npos.
std::string HttpRequest::header(const std::string& name) const {
    std::string wanted = Lower(name) + ":";
    size_t start = head.find("\r\n");
    while (start != std::string::npos) {
        start += 2;
        size_t end = head.find("\r\n", start);
        // end == start is the empty line closing the head, so the search never looks past the
        // headers.
        if (end == std::string::npos || end == start) break;
        std::string line = head.substr(start, end - start);
        if (Lower(line.substr(0, wanted.size())) == wanted) {
            std::string value = line.substr(wanted.size());
            value.erase(0, value.find_first_not_of(' '));
            return value;
        }
        start = end;
    }
    return {};
}

TinyHttpServer::TinyHttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;  // a free port
    socklen_t length = sizeof address;
    // Any failed step throws. getsockname overwrites address with the bound address, which is why
    // length is passed by pointer and sin_port then holds the port the kernel chose.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // The thread starts last, once listener_ and port_ hold their final values.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// Order matters here. acceptor_ is joined first so no connection thread is added while
// connections_ is taken. The list is swapped out under the lock and joined outside it, because
// serve threads take mutex_ to record requests and would block on a held lock.
TinyHttpServer::~TinyHttpServer() {
    stopping_ = true;
    acceptor_.join();
    ::close(listener_);
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (std::thread& connection : connections) connection.join();
}

std::string TinyHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Returns a copy taken under the lock, so callers can read it while serve threads append.
std::vector<HttpRequest> TinyHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::optional<HttpRequest> TinyHttpServer::waitForRequest(const std::string& targetPrefix,
                                                          std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    std::optional<HttpRequest> found;
    // The predicate is checked before sleeping, so a request recorded earlier is found at once,
    // and each notify from serve rescans the whole list. The result is the first recorded match,
    // or nullopt when limit passes with none. rfind(prefix, 0) == 0 is a starts-with test, so an
    // empty prefix matches any request.
    arrived_.wait_for(lock, limit, [&] {
        for (const HttpRequest& request : requests_) {
            if (request.target.rfind(targetPrefix, 0) == 0) {
                found = request;
                return true;
            }
        }
        return false;
    });
    return found;
}

// Polls instead of blocking in accept so stopping_ is seen within kPollMs; failed accepts are
// skipped. Each client's thread is stored under mutex_ for the destructor to join.
void TinyHttpServer::acceptLoop() {
    while (!stopping_) {
        if (!Readable(listener_, kPollMs)) continue;
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, client] { serve(client); });
    }
}

// Reads until CRLF CRLF, the 64 KiB cap, kReadLimit, stop, or end of stream. A connection that
// never completes its head is closed without recording a request or calling the handler.
void TinyHttpServer::serve(int client) {
    std::string received;
    auto giveUp = std::chrono::steady_clock::now() + kReadLimit;
    while (received.find("\r\n\r\n") == std::string::npos && received.size() < kHeadLimit) {
        if (stopping_ || std::chrono::steady_clock::now() > giveUp) break;
        if (!Readable(client, kPollMs)) continue;
        char buffer[4096];
        ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got <= 0) break;
        received.append(buffer, static_cast<size_t>(got));
    }
    size_t end = received.find("\r\n\r\n");
    if (end == std::string::npos) {
        ::close(client);
        return;
    }
    HttpRequest request;
    // head keeps the closing blank line. The request line "GET /a?b HTTP/1.1" splits at its first
    // two spaces into method "GET" and target "/a?b".
    request.head = received.substr(0, end + 4);
    size_t space = request.head.find(' ');
    size_t second = request.head.find(' ', space + 1);
    request.method = request.head.substr(0, space);
    request.target = request.head.substr(space + 1, second - space - 1);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    // Notified after the lock is released, so woken waiters can take mutex_ at once.
    arrived_.notify_all();

    // The handler runs outside the lock on this connection's thread, so it may run concurrently
    // for different connections.
    HttpAnswer answer = handler_(request);
    // The delay is slept in 10 ms steps so a stop cuts it short; the answer is still sent
    // afterwards.
    for (auto until = std::chrono::steady_clock::now() + answer.delay;
         !stopping_ && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The status is always 200. Content-Length counts body bytes, and headerLines must end each
    // line in CRLF for the head to stay well formed.
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: " + answer.contentType +
                        "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                        "\r\nConnection: close\r\n" + answer.headerLines + "\r\n" + answer.body;
    // send may write fewer bytes than asked, so the loop continues from the remainder.
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE, and any error ends
    // sending.
    for (size_t sent = 0; sent < reply.size();) {
        ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    ::close(client);
}

}  // namespace corvale::qt::testing
