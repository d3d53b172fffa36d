#pragma once
// The misbehaving HTTP server of these tests (hostile_server.py) run on loopback for one test.
// Ready once it has printed its port; the destructor ends it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"

namespace corvale::hostile {

class HostileServer {
public:
    HostileServer();

    bool ready() const { return port_ > 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" + path, or the same server under another host name.
    std::string Url(std::string_view path) const { return UrlAs("127.0.0.1", path); }
    std::string UrlAs(std::string_view host, std::string_view path) const;
    // The head of every request the server received so far (request line and header lines with
    // their CRLFs), in arrival order.
    std::vector<std::string> RequestHeads() const;
    // The bytes of "the file" the download cases serve.
    static std::string FileBytes(std::size_t size = 300000);

private:
    std::unique_ptr<transfer::testing::ChildProcess> process_;
    int port_ = 0;
};

// The value of the first header line named `name` (any letter case) in a request head.
std::optional<std::string> HeaderValue(std::string_view head, std::string_view name);

}  // namespace corvale::hostile
