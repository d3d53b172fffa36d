#include "transfer/ftp_control.h"

#include <cctype>

namespace corvale::transfer::detail {

namespace {

bool IsHostByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' ||
           c == ':';
}

}  // namespace

std::optional<FtpTarget> ParseFtpUrl(std::string_view url) {
    constexpr std::string_view kScheme = "ftp://";
    if (url.size() < kScheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return std::nullopt;
    url.remove_prefix(kScheme.size());

    const std::size_t slash = url.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view authority = url.substr(0, slash);
    FtpTarget target;
    target.path = std::string(url.substr(slash));

    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        target.host = std::string(authority.substr(1, close - 1));
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            portText = rest.substr(1);
        }
    } else {
        const std::size_t colon = authority.find(':');
        target.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
        if (target.host.find(':') != std::string::npos) return std::nullopt;
    }
    if (target.host.empty()) return std::nullopt;
    for (char c : target.host)
        if (!IsHostByte(c)) return std::nullopt;

    if (!portText.empty()) {
        if (portText.size() > 5) return std::nullopt;
        int port = 0;
        for (char c : portText) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535) return std::nullopt;
        target.port = port;
    }

    if (target.path.back() == '/') return std::nullopt;  // no file name
    for (char c : target.path)
        if (c == '\r' || c == '\n' || c == '\0') return std::nullopt;
    return target;
}

bool FtpControl::Send(const std::string& command, int timeoutMs) {
    const std::string line = command + "\r\n";
    return SendAll(socket_.fd(), line.data(), line.size(), timeoutMs, stop_) == WaitResult::Ready;
}

FtpReply FtpControl::ReadReply(int timeoutMs) {
    for (;;) {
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
