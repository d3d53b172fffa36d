#pragma once
// Internal to the upload facility: reading the FTP server's replies (RFC 959 section 4.2) from
// the bytes of the control connection, and the port of a passive-mode (227) reply. Pure
// functions of their input, so they are tested and fuzzed on their own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvale::transfer::detail {

// One reply of the server; code 0 when none arrived (time-out, closed, stopped) or the server
// broke the reply rules.
struct FtpReply {
    int code = 0;
    std::string text;  // all lines, CRLF-joined, without the last CRLF
    bool positivePreliminary() const { return code >= 100 && code < 200; }
};

// Cuts replies out of the control connection's bytes. A reply is one line "ddd text", or lines
// from "ddd-text" to the first line that starts "ddd " (or is "ddd" alone) with the same code.
// Lines end in LF, a CR before it is dropped.
class FtpReplyReader {
public:
    static constexpr std::size_t kMaxLineLength = 8192;
    static constexpr int kMaxReplyLines = 200;

    // Adds bytes received on the control connection.
    void feed(std::string_view bytes) { pending_.append(bytes); }
    // The next reply whose last line has arrived; nullopt while more bytes are needed. A line
    // without a code where a reply begins, a line longer than kMaxLineLength or a reply of more
    // than kMaxReplyLines lines gives a reply with code 0 once, and nothing after it: the
    // connection is not to be trusted any more.
    std::optional<FtpReply> next();

private:
    std::optional<FtpReply> nextReply();
    std::optional<std::string> takeLine();  // nullopt: no complete line yet

    bool broken_ = false;
    std::string pending_;
    std::optional<FtpReply> open_;  // a multi-line reply whose closing line has not come
    int openLines_ = 0;
};

// The data port of a 227 reply: the six numbers h1,h2,h3,h4,p1,p2 after the code, each at most
// 255, port = p1 * 256 + p2. -1 when they are not there or the port is 0. The address numbers
// are not used: data goes to the host of the control connection.
int PassivePort(std::string_view replyText);

// The size in a one-line SIZE reply (RFC 3659): "213" and a blank, decimal digits, optional
// trailing blanks. nullopt for any other reply or a size that does not fit.
std::optional<std::int64_t> SizeOfReply(std::string_view replyText);

}  // namespace corvale::transfer::detail
