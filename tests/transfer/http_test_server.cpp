/*
 * Runs a loopback HTTP/1.1 server for the download tests. The constructor binds a kernel-chosen
 * port and starts an accept thread, and each accepted connection gets its own thread that reads
 * the request head, records it, and hands it to Respond. Respond looks the path up, applies the
 * resource's fault settings (counted resets and 503s, broken, cut or stalled answers, pauses) and
 * streams the body in 64 KiB pieces. The resource map, the per-path range counters and the request
 * log are shared under mutex_. Every loop polls stopping_, which lets the destructor wake and join
 * all threads.
 */
#include "http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace corvale::transfer::testing {

namespace {

// A head that grows past this without its blank line ends the connection with no answer.
constexpr std::size_t kMaxHead = 64 * 1024;
// Bodies go out in pieces of this size, and the pause settings apply once per piece.
constexpr std::size_t kChunk = 64 * 1024;
// A broken range answer stops after this many body bytes past its start offset, for example at
// 100000 + 102400 for "bytes=100000-".
constexpr std::size_t kBreakAfter = 100 * 1024;

// Value of header name (case-insensitive) in a request head; empty when absent.
std::string HeaderValue(const std::string& head, const std::string& name) {
    // The match runs on a lowercased copy, but the value is cut from the original head, so it
    // keeps its case. tolower maps byte to byte, so offsets found in the copy are valid in the
    // original.
    std::string lowerHead = head;
    // The leading CRLF anchors the match at a line start, so "Range" does not match inside an
    // "If-Range:" line or the request line.
    std::string lowerName = "\r\n" + name + ":";
    std::transform(lowerHead.begin(), lowerHead.end(), lowerHead.begin(), ::tolower);
    std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(), ::tolower);
    const std::size_t found = lowerHead.find(lowerName);
    if (found == std::string::npos) return {};
    std::size_t start = found + lowerName.size();
    while (start < head.size() && head[start] == ' ') ++start;
    // Heads from Handle end with a blank line, so a CRLF always follows the value.
    return head.substr(start, head.find("\r\n", start) - start);
}

}  // namespace

// Binding to port zero (sin_port is zeroed) lets the kernel choose a free port, which getsockname
// reads back. On any failure the descriptor is closed and listener_ stays -1, so listening() is
// false and no thread starts.
HttpTestServer::HttpTestServer() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        return;
    }
    listener_ = fd;
    port_ = ntohs(address.sin_port);
    // The thread captures this, which is one reason copying is deleted.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

// stopping_ is set under the mutex so a thread in WaitForShutdown cannot miss the notify between
// testing its predicate and sleeping. The acceptor is joined first so connections_ stops growing
// before it is walked.
HttpTestServer::~HttpTestServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    shutdown_.notify_all();
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& connection : connections_) connection.join();
    if (listener_ >= 0) ::close(listener_);
}

std::string HttpTestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Replacing the resource also restores its fault counters. rangeAnswers_ for the path is kept,
// however.
void HttpTestServer::Serve(const std::string& path, Resource resource) {
    std::lock_guard lock(mutex_);
    resources_[path] = std::move(resource);
}

std::vector<std::string> HttpTestServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// The 50 ms poll timeout bounds how long a shutdown waits for this loop.
void HttpTestServer::AcceptLoop() {
    while (!stopping_) {
        pollfd entry{listener_, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        timeval slice{0, 100 * 1000};  // sends and reads give way to shutdown within 0.1 s
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &slice, sizeof slice);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
        // Each connection thread closes its own socket once Handle returns, whatever path it took.
        connections_.emplace_back([this, fd] {
            Handle(fd);
            ::close(fd);
        });
    }
}

// recv timeouts return -1 and simply loop, so stopping_ and the 10 s deadline are rechecked about
// every 0.1 s. A peer that closes before the blank line gets no answer and no record.
void HttpTestServer::Handle(int fd) {
    std::string head;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (stopping_ || head.size() > kMaxHead || std::chrono::steady_clock::now() > deadline)
            return;
        char buffer[4096];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got == 0) return;
        if (got > 0) head.append(buffer, static_cast<std::size_t>(got));
    }
    // Anything after the blank line, such as a request body, is dropped, so only the head is
    // recorded and parsed.
    head.resize(head.find("\r\n\r\n") + 4);
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(head);
    }
    Respond(fd, head);
}

void HttpTestServer::Respond(int fd, const std::string& head) {
    // The path is the text between the first two spaces: "GET /a.bin?x=1 HTTP/1.1" gives
    // "/a.bin?x=1". It must equal the key given to Serve.
    const std::size_t pathStart = head.find(' ') + 1;
    const std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
    Resource resource;
    bool known = false;
    bool breakThisAnswer = false;
    bool answer503 = false;
    bool resetNow = false;
    std::string range = HeaderValue(head, "Range");
    {
        std::lock_guard lock(mutex_);
        auto found = resources_.find(path);
        known = found != resources_.end();
        if (known) {
            Resource& stored = found->second;
            // Resets are used up before any 503. With resetsBeforeAnyByte 1 and answers503 2,
            // request 1 is reset, requests 2 and 3 get 503, and later requests are served. The
            // copy is taken after the decrement.
            if (stored.resetsBeforeAnyByte > 0) resetNow = stored.resetsBeforeAnyByte-- > 0;
            else if (stored.answers503 > 0) answer503 = stored.answers503-- > 0;
            resource = stored;
        }
        // Every Range request to a known path counts, even one later reset, answered 503 or
        // downgraded by If-Range. With breakRangeAnswers 2, only the first two counted requests
        // break.
        if (known && !range.empty() && !resource.ignoreRange)
            breakThisAnswer = rangeAnswers_[path]++ < resource.breakRangeAnswers;
    }
    if (resetNow) {
        // A zero linger time makes close send RST instead of FIN.
        linger reset{1, 0};  // close with RST: the client sees the connection reset
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        return;
    }
    // A validator that no longer names the file makes the server ignore the range (RFC 9110).
    const std::string ifRange = HeaderValue(head, "If-Range");
    // If-Range must equal the ETag or Last-Modified text exactly, otherwise the whole body is sent
    // with 200.
    if (!ifRange.empty() && ifRange != resource.etag && ifRange != resource.lastModified)
        range.clear();
    if (answer503) resource.status = 503;
    if (!known || resource.status != 200 || !resource.location.empty()) {
        // An unknown path gives 404. A set location gives 302 whatever the status. Otherwise the
        // configured status (or 503) is sent. All three share the same 9-byte body.
        const int status = !known ? 404 : resource.location.empty() ? resource.status : 302;
        std::string answer = "HTTP/1.1 " + std::to_string(status) + " Other\r\n";
        if (known && !resource.location.empty())
            answer += "Location: " + resource.location + "\r\n";
        answer += "Content-Length: 9\r\nConnection: close\r\n\r\nnot here\n";
        SendAll(fd, answer.data(), answer.size());
        return;
    }

    const std::string& body = *resource.body;
    std::size_t first = 0;
    // Only the "bytes=N-" form is understood. stoull reads the leading digits, so
    // "bytes=1000-1999" starts at 1000 but sends to the end. A start past the end is clamped and
    // gives an empty 206 body.
    const bool partial = !range.empty() && !resource.ignoreRange && range.rfind("bytes=", 0) == 0;
    if (partial) first = std::min<std::size_t>(std::stoull(range.substr(6)), body.size());
    std::string answer = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    if (resource.sendContentLength)
        answer += "Content-Length: " + std::to_string(body.size() - first) + "\r\n";
    if (partial) {
        // With the flag set, the header reads "bytes 100001-299999/300000" while the bytes still
        // start at 100000.
        const std::size_t shown = resource.wrongContentRange ? first + 1 : first;
        answer += "Content-Range: bytes " + std::to_string(shown) + "-" +
                  std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) + "\r\n";
    }
    answer += "Accept-Ranges: bytes\r\n";
    if (!resource.contentType.empty()) answer += "Content-Type: " + resource.contentType + "\r\n";
    if (!resource.etag.empty()) answer += "ETag: " + resource.etag + "\r\n";
    if (!resource.lastModified.empty())
        answer += "Last-Modified: " + resource.lastModified + "\r\n";
    if (!resource.contentDisposition.empty())
        answer += "Content-Disposition: " + resource.contentDisposition + "\r\n";
    answer += "Connection: close\r\n\r\n";
    if (!SendAll(fd, answer.data(), answer.size())) return;

    // Each limit can only lower end. For a 1000000-byte body from 200000: breakEveryAnswer gives
    // 600000, a broken range answer gives 302400, and stallAfterBytes 50000 gives 250000.
    std::size_t end = body.size();
    if (resource.breakEveryAnswer) end = first + (end - first) / 2;
    if (breakThisAnswer) end = std::min(end, first + kBreakAfter);
    if (resource.stallAfterBytes >= 0)
        end = std::min(end, first + static_cast<std::size_t>(resource.stallAfterBytes));
    bool cutHere = false;
    // The cut applies only when the offset lies in this answer's span [first, end), so a resumed
    // request that starts past the offset is not cut.
    if (resource.cutAtOffset >= 0 && static_cast<std::size_t>(resource.cutAtOffset) >= first &&
        static_cast<std::size_t>(resource.cutAtOffset) < end) {
        // cuts is reread from the stored resource under the lock, so concurrent answers share one
        // count.
        std::lock_guard lock(mutex_);
        Resource& stored = resources_[path];
        if (stored.cuts > 0) {
            cutHere = true;
            end = static_cast<std::size_t>(resource.cutAtOffset);
            // Once the last cut is used, later requests see the new body and ETag. This answer
            // still sends the old bytes, which its copy's shared_ptr keeps alive.
            if (--stored.cuts == 0 && stored.bodyAfterCut) {
                stored.body = stored.bodyAfterCut;
                stored.etag = stored.etagAfterCut;
            }
        }
    }
    for (std::size_t at = first; at < end; at += kChunk) {
        // Both pauses sleep before each piece, the first one included. wholeAnswerPauseMs applies
        // only to answers without a range.
        if (!partial && resource.wholeAnswerPauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(resource.wholeAnswerPauseMs));
        if (resource.chunkPauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(resource.chunkPauseMs));
        const std::size_t piece = std::min(kChunk, end - at);
        if (!SendAll(fd, body.data() + at, piece)) return;
        // Only bytes that SendAll fully delivered are counted.
        bodyBytesSent_ += static_cast<long long>(piece);
    }
    if (cutHere) {
        linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        return;
    }
    // A stalled answer keeps the socket open and silent until the destructor, so the client sees
    // neither data nor a close.
    if (resource.stallAfterBytes >= 0) WaitForShutdown();
}

// MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. Timeouts and EINTR
// retry, and stopping_ is checked on each round.
bool HttpTestServer::SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        if (stopping_) return false;
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            size -= static_cast<std::size_t>(sent);
        } else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;  // the client went away
        }
    }
    return true;
}

void HttpTestServer::WaitForShutdown() {
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wakeups and a stop that happened before the wait began.
    shutdown_.wait(lock, [this] { return stopping_.load(); });
}

}  // namespace corvale::transfer::testing
