#pragma once
// Internal to the upload facility: the FTP control connection (commands and replies) and the
// target URL of an upload.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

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

// One reply of the server; code 0 when none arrived (time-out, closed, stopped).
struct FtpReply {
    int code = 0;
    std::string text;  // all lines, CRLF-joined
    bool positivePreliminary() const { return code >= 100 && code < 200; }
};

class FtpControl {
public:
    FtpControl(Socket socket, const std::atomic<bool>& stop)
        : socket_(std::move(socket)), stop_(stop) {}

    // Sends "command\r\n" within timeoutMs; false when it could not be sent.
    bool Send(const std::string& command, int timeoutMs);
    // Reads one complete (possibly multi-line) reply within timeoutMs.
    FtpReply ReadReply(int timeoutMs);
    FtpReply Command(const std::string& command, int timeoutMs) {
        return Send(command, timeoutMs) ? ReadReply(timeoutMs) : FtpReply{};
    }
    int fd() const { return socket_.fd(); }

private:
    // One line without its CRLF; false on time-out, close, stop or an over-long line.
    bool ReadLine(std::string* line, int timeoutMs);

    Socket socket_;
    const std::atomic<bool>& stop_;
    std::string pending_;  // bytes received after the last complete line
};

}  // namespace corvale::transfer::detail
