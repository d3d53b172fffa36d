#pragma once
// Internal to the transfer facilities: blocking-style TCP on non-blocking sockets, where every
// wait is bounded by a time-out and gives way to a stop request within a tenth of a second.

#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <string>

namespace corvale::transfer::detail {

enum class WaitResult { Ready, TimedOut, Stopped, Failed };

// An owned socket descriptor.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    Socket(Socket&& other) noexcept : fd_(other.release()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { reset(); }

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void reset();

private:
    int fd_ = -1;
};

// A socket address of either family.
struct Endpoint {
    sockaddr_storage address{};
    socklen_t length = 0;

    int family() const { return address.ss_family; }
    int port() const;
    void setPort(int port);
    std::string hostText() const;  // numeric form, no brackets
};

// Waits until fd is ready for events (POLLIN / POLLOUT).
WaitResult WaitFor(int fd, short events, int timeoutMs, const std::atomic<bool>& stop);

// Resolves host (name or numeric) and connects to the first address that answers, each
// attempt bounded by timeoutMs. error receives a short reason on failure.
Socket ConnectTcp(const std::string& host, int port, int timeoutMs, const std::atomic<bool>& stop,
                  std::string* error);
Socket ConnectEndpoint(const Endpoint& endpoint, int timeoutMs, const std::atomic<bool>& stop,
                       std::string* error);

// Sends all of data; the whole buffer must leave within timeoutMs.
WaitResult SendAll(int fd, const char* data, std::size_t size, int timeoutMs,
                   const std::atomic<bool>& stop);

// Reads what is available (at most capacity bytes) once fd is readable. got = 0 means the
// peer closed the connection.
WaitResult ReceiveSome(int fd, char* buffer, std::size_t capacity, int timeoutMs,
                       const std::atomic<bool>& stop, std::size_t* got);

// A listening socket on the local address of an existing connection, port picked by the system.
Socket ListenBeside(int connectedFd, Endpoint* listening, std::string* error);
// Accepts one connection within timeoutMs; the peer's address goes to peer.
Socket AcceptOne(int listeningFd, int timeoutMs, const std::atomic<bool>& stop, Endpoint* peer);

Endpoint LocalEndpoint(int fd);
Endpoint PeerEndpoint(int fd);

}  // namespace corvale::transfer::detail
