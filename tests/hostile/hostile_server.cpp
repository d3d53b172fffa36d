/*
 * Runs the Python test server as a child process and talks to it over loopback. The constructor
 * waits for the child's ready line and takes the port from it. Url and UrlAs build addresses on
 * that port. RequestHeads reads the server's own "/_requests" log over a plain socket of its own,
 * so reading the log never goes through the engine under test. FileBytes gives the fixed payload
 * that answers are compared against, and HeaderValue picks one header out of a logged head.
 */
#include "hostile_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>

namespace corvale::hostile {
namespace {

constexpr int kStartTimeoutMs = 20000;

// Turns each pair of hex digits into one byte; for example "4741" gives "GA". Only lower-case a to
// f decode as letters. The loop needs two digits per step, so an odd final digit is dropped.
std::string FromHex(std::string_view hex) {
    std::string bytes;
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    }
    return bytes;
}

// One plain GET over a socket of its own (not through the code under test); the whole answer.
std::string RawGet(int port, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    // Each recv waits at most ten seconds, so a server that never closes still ends the read loop
    // below.
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        // With MSG_NOSIGNAL a peer that has already closed gives an error return instead of
        // SIGPIPE. A short send skips reading and leaves the answer empty.
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buffer[65536];
            // Reads until the server closes, an error occurs or the receive time-out passes. The
            // answer keeps the status line and headers, which RequestHeads skips over.
            for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
                answer.append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    ::close(fd);
    return answer;
}

}  // namespace

HostileServer::HostileServer() {
    process_ = std::make_unique<transfer::testing::ChildProcess>(
        std::vector<std::string>{CORVALE_PYTHON,
                                 CORVALE_SOURCE_DIR "/tests/hostile/hostile_server.py"},
        "PORT", kStartTimeoutMs);
    // The port number follows the first five characters of the ready line; for example "PORT
    // 40123" gives 40123. If the child never becomes ready, port_ stays 0 and ready() reports
    // false.
    if (process_->ready()) port_ = std::stoi(process_->readyLine().substr(5));
}

std::string HostileServer::UrlAs(std::string_view host, std::string_view path) const {
    return "http://" + std::string(host) + ":" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> HostileServer::RequestHeads() const {
    const std::string answer = RawGet(port_, "/_requests");
    // Without a blank line there is no body, so no heads are returned; that covers an empty answer
    // too.
    const std::size_t bodyStart = answer.find("\r\n\r\n");
    std::vector<std::string> heads;
    if (bodyStart == std::string::npos) return heads;
    std::string_view body = std::string_view(answer).substr(bodyStart + 4);
    while (!body.empty()) {
        const std::size_t end = body.find('\n');
        heads.push_back(FromHex(body.substr(0, end)));
        // The last line may lack a newline; it is then consumed whole so the loop ends.
        body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
    }
    return heads;
}

std::string HostileServer::FileBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // The pattern depends only on the index, so any prefix can be checked against the file. For
    // example i = 1 gives 7, and i = 251 gives (1757 + 1) % 256 = 222.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return bytes;
}

std::optional<std::string> HeaderValue(std::string_view head, std::string_view name) {
    std::string_view rest = head;
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
        const std::size_t colon = line.find(':');
        // The first colon must sit exactly at the length of the name, so "Cookie2: x" never
        // matches "Cookie", and a line without a colon is skipped.
        if (colon != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < colon; ++i) {
            same = same && std::tolower(static_cast<unsigned char>(line[i])) ==
                               std::tolower(static_cast<unsigned char>(name[i]));
        }
        if (!same) continue;
        std::string_view found = line.substr(colon + 1);
        while (!found.empty() && found.front() == ' ') found.remove_prefix(1);
        // Only leading spaces are stripped from the value. The first matching line wins, even if
        // later lines repeat the name.
        return std::string(found);
    }
    return std::nullopt;
}

}  // namespace corvale::hostile
