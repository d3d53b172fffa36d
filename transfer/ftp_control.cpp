/*
 * Connects URL reading and reply parsing to a socket. ParseFtpUrl narrows an EngineUrl to an
 * upload target. FtpControl writes command lines and feeds received bytes to its reader until a
 * whole reply comes out.
 */
#include "transfer/ftp_control.h"

#include "transfer/engine_url.h"

namespace corvale::transfer::detail {

std::optional<FtpTarget> ParseFtpUrl(std::string_view url) {
    const std::optional<EngineUrl> parsed = ParseEngineUrl(url);
    if (!parsed || parsed->scheme != "ftp" || parsed->hasUserInfo) return std::nullopt;
    const std::string& path = parsed->path;
    // A path ending in "/" names no file and is refused. Port 21 applies when the URL gives none.
    if (path.empty() || path.front() != '/' || path.back() == '/') return std::nullopt;
    if (path.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return std::nullopt;
    return FtpTarget{parsed->host, parsed->port < 0 ? 21 : parsed->port, path};
}

bool FtpControl::Send(const std::string& command, int timeoutMs) {
    const std::string line = command + "\r\n";
    return SendAll(socket_.fd(), line.data(), line.size(), timeoutMs, stop_) == WaitResult::Ready;
}

FtpReply FtpControl::ReadReply(int timeoutMs) {
    for (;;) {
        // Replies already buffered come out before any new read, so one receive that holds two
        // replies serves two calls.
        if (std::optional<FtpReply> reply = replies_.next()) return *reply;
        char buffer[2048];
        std::size_t got = 0;
        if (ReceiveSome(socket_.fd(), buffer, sizeof buffer, timeoutMs, stop_, &got) !=
                WaitResult::Ready ||
            got == 0)
            return FtpReply{};
        replies_.feed(std::string_view(buffer, got));
    }
}

}  // namespace corvale::transfer::detail
