#pragma once
// Internal to the upload facility: the FTP control connection (commands and replies) and the
// target URL of an upload.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "transfer/ftp_reply.h"
#include "transfer/socket_io.h"

namespace corvale::transfer::detail {

// Where an upload goes: "ftp://" host [":" port] path.
struct FtpTarget {
    std::string host;  // without brackets for a numeric IPv6 address
    int port = 21;
    std::string path;  // from the first "/" after the host, raw bytes
};

// nullopt when the URL is not of that form, names no file, or holds a byte that cannot travel
// on an FTP command line (CR, LF, NUL) or in a host name.
std::optional<FtpTarget> ParseFtpUrl(std::string_view url);

class FtpControl {
public:
    FtpControl(Socket socket, const std::atomic<bool>& stop)
        : socket_(std::move(socket)), stop_(stop) {}

    // Sends "command\r\n" within timeoutMs; false when it could not be sent.
    bool Send(const std::string& command, int timeoutMs);
    // Reads one complete (possibly multi-line) reply within timeoutMs; code 0 on time-out, close,
    // stop or a reply that breaks the rules.
    FtpReply ReadReply(int timeoutMs);
    FtpReply Command(const std::string& command, int timeoutMs) {
        return Send(command, timeoutMs) ? ReadReply(timeoutMs) : FtpReply{};
    }
    int fd() const { return socket_.fd(); }

private:
    Socket socket_;
    const std::atomic<bool>& stop_;
    FtpReplyReader replies_;
};

}  // namespace corvale::transfer::detail
