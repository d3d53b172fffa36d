/*
 * Blocking-style TCP helpers built on non-blocking sockets: each call tries the system call first
 * and, on EAGAIN or EINPROGRESS, waits in WaitUntil, which polls in slices so that a set stop flag
 * ends the wait quickly. Each operation takes one deadline from timeoutMs, so a long send or
 * accept keeps a single overall limit across its retries. Socket owns one descriptor and closes it
 * on reset or reassignment, and Endpoint holds a raw address of either family. ListenBeside and
 * AcceptOne open a listener on the local address of an existing connection and take one connection
 * on it.
 */
#include "transfer/socket_io.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace corvale::transfer::detail {

namespace {

// Upper bound of one poll; a stop request is noticed within about this long, whatever the
// deadline.
constexpr int kStopCheckMs = 100;

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Clamped at 0 so that a passed deadline gives a zero-length poll, never a negative one, which
    // poll would take as waiting forever.
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

Clock::time_point DeadlineAfter(int timeoutMs) {
    // A negative timeout becomes 0: the deadline is now, and the caller gets a single check.
    return Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
}

// Polls fd until the deadline, in short slices so that a stop request is seen soon.
WaitResult WaitUntil(int fd, short events, Clock::time_point deadline,
                     const std::atomic<bool>& stop) {
    for (;;) {
        if (stop.load()) return WaitResult::Stopped;
        const int left = RemainingMs(deadline);
        pollfd entry{fd, events, 0};
        // With 250 ms left this polls 100, 100 and then 50 ms, and a final 0 ms poll then reports
        // TimedOut.
        const int ready = ::poll(&entry, 1, std::min(left, kStopCheckMs));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return WaitResult::Failed;
        }
        if (ready > 0) {
            // Errors and hang-ups count as ready: the following call reports them.
            return WaitResult::Ready;
        }
        // Tested after the poll, so even a zero timeout gets one poll and a descriptor that is
        // ready at the deadline counts as Ready.
        if (left == 0) return WaitResult::TimedOut;
    }
}

Socket NewSocket(int family) {
    // Non-blocking from the start, so connect, send, recv and accept4 never block and every wait
    // passes through WaitUntil.
    Socket socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP));
    return socket;
}

}  // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        // Closes this socket's own descriptor before taking the other's; the self-check keeps a
        // self-move from closing it.
        reset();
        fd_ = other.release();
    }
    return *this;
}

int Socket::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Socket::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int Endpoint::port() const {
    // Stored in network byte order; any other family gives 0.
    if (family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (family() == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

void Endpoint::setPort(int port) {
    if (family() == AF_INET)
        reinterpret_cast<sockaddr_in&>(address).sin_port = htons(static_cast<uint16_t>(port));
    else if (family() == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(address).sin6_port = htons(static_cast<uint16_t>(port));
}

std::string Endpoint::hostText() const {
    // Zeroed so that an unknown family yields an empty string.
    char text[INET6_ADDRSTRLEN] = {};
    if (family() == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text,
                    sizeof text);
    else if (family() == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text,
                    sizeof text);
    return text;
}

WaitResult WaitFor(int fd, short events, int timeoutMs, const std::atomic<bool>& stop) {
    return WaitUntil(fd, events, DeadlineAfter(timeoutMs), stop);
}

Socket ConnectEndpoint(const Endpoint& endpoint, int timeoutMs, const std::atomic<bool>& stop,
                       std::string* error) {
    Socket socket = NewSocket(endpoint.family());
    if (!socket.valid()) {
        *error = std::strerror(errno);
        return {};
    }
    // A non-blocking connect normally returns EINPROGRESS; any other error fails at once.
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&endpoint.address),
                  endpoint.length) != 0 &&
        errno != EINPROGRESS) {
        *error = std::strerror(errno);
        return {};
    }
    // Writability only says the attempt has finished; SO_ERROR below tells success from refusal.
    switch (WaitFor(socket.fd(), POLLOUT, timeoutMs, stop)) {
        case WaitResult::Ready:
            break;
        case WaitResult::TimedOut:
            *error = "connect timed out";
            return {};
        case WaitResult::Stopped:
            *error = "stopped";
            return {};
        case WaitResult::Failed:
            *error = std::strerror(errno);
            return {};
    }
    int socketError = 0;
    socklen_t length = sizeof socketError;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &socketError, &length) != 0 ||
        socketError != 0) {
        *error = std::strerror(socketError ? socketError : errno);
        return {};
    }
    const int on = 1;
    ::setsockopt(socket.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return socket;
}

Socket ConnectTcp(const std::string& host, int port, int timeoutMs, const std::atomic<bool>& stop,
                  std::string* error) {
    addrinfo hints{};
    // Asks for both IPv4 and IPv6 addresses, tried in the order the resolver returns them.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
        status != 0) {
        *error = ::gai_strerror(status);
        return {};
    }
    Socket connected;
    // Stops at the first address that connects, and each address gets the full timeout. Each
    // failure overwrites error, so when all fail it holds the last address's reason.
    for (addrinfo* candidate = found; candidate && !connected.valid();
         candidate = candidate->ai_next) {
        Endpoint endpoint;
        std::memcpy(&endpoint.address, candidate->ai_addr, candidate->ai_addrlen);
        endpoint.length = candidate->ai_addrlen;
        connected = ConnectEndpoint(endpoint, timeoutMs, stop, error);
        if (stop.load()) break;
    }
    ::freeaddrinfo(found);
    return connected;
}

WaitResult SendAll(int fd, const char* data, std::size_t size, int timeoutMs,
                   const std::atomic<bool>& stop) {
    // One deadline covers the whole buffer, so a slow peer taking partial writes still fails once
    // timeoutMs has passed in total.
    const auto deadline = DeadlineAfter(timeoutMs);
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE Failed result instead of a
        // SIGPIPE.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            size -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return WaitResult::Failed;
        const WaitResult waited = WaitUntil(fd, POLLOUT, deadline, stop);
        if (waited != WaitResult::Ready) return waited;
    }
    return WaitResult::Ready;
}

WaitResult ReceiveSome(int fd, char* buffer, std::size_t capacity, int timeoutMs,
                       const std::atomic<bool>& stop, std::size_t* got) {
    *got = 0;
    const auto deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        const ssize_t received = ::recv(fd, buffer, capacity, 0);
        // A zero result is end of stream: the peer has closed, and the caller sees Ready with got
        // == 0.
        if (received >= 0) {
            *got = static_cast<std::size_t>(received);
            return WaitResult::Ready;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return WaitResult::Failed;
        const WaitResult waited = WaitUntil(fd, POLLIN, deadline, stop);
        if (waited != WaitResult::Ready) return waited;
    }
}

Endpoint LocalEndpoint(int fd) {
    Endpoint endpoint;
    // The length must hold the buffer size on entry, and getsockname writes back the real length.
    endpoint.length = sizeof endpoint.address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&endpoint.address), &endpoint.length) != 0)
        endpoint = Endpoint{};
    return endpoint;
}

Endpoint PeerEndpoint(int fd) {
    Endpoint endpoint;
    endpoint.length = sizeof endpoint.address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&endpoint.address), &endpoint.length) != 0)
        endpoint = Endpoint{};
    return endpoint;
}

Socket ListenBeside(int connectedFd, Endpoint* listening, std::string* error) {
    Endpoint local = LocalEndpoint(connectedFd);
    // errno still holds the getsockname error here.
    if (local.length == 0) {
        *error = std::strerror(errno);
        return {};
    }
    // Port 0 lets the system pick a free port on the same local address the connection uses; the
    // chosen port is read back after listen.
    local.setPort(0);
    Socket socket = NewSocket(local.family());
    if (!socket.valid() ||
        ::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&local.address), local.length) != 0 ||
        ::listen(socket.fd(), 1) != 0) {
        *error = std::strerror(errno);
        return {};
    }
    *listening = LocalEndpoint(socket.fd());
    return socket;
}

Socket AcceptOne(int listeningFd, int timeoutMs, const std::atomic<bool>& stop, Endpoint* peer) {
    const auto deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        // Reset on every pass because accept4 overwrites it.
        peer->length = sizeof peer->address;
        const int fd = ::accept4(listeningFd, reinterpret_cast<sockaddr*>(&peer->address),
                                 &peer->length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) return Socket(fd);
        // A connection that went away before it was taken is skipped, and the loop waits for the
        // next one.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return {};
        // A timeout, a stop and a failed poll all give an invalid Socket, without telling them
        // apart.
        if (WaitUntil(listeningFd, POLLIN, deadline, stop) != WaitResult::Ready) return {};
    }
}

}  // namespace corvale::transfer::detail
