// The FTP reply reader, the passive-mode port and the size of a SIZE reply over bytes a server
// sends on the control connection, fed in pieces of the sizes the input's first byte picks.
#include "transfer/ftp_reply.h"

#include <string>

#include "fuzz_input.h"

using namespace corvale;
using transfer::detail::FtpReply;
using transfer::detail::FtpReplyReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view bytes = fuzz::AsText(data + 1, size - 1);

    FtpReplyReader reader;
    std::size_t replies = 0;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        reader.feed(bytes.substr(at, piece));
        while (std::optional<FtpReply> reply = reader.next()) {
            if (reply->code == 0) return 0;  // broken reply: the connection would be dropped
            FUZZ_CHECK(reply->code >= 0 && reply->code <= 999);
            FUZZ_CHECK(reply->text.size() >= 3);
            FUZZ_CHECK(reply->text.size() <=
                       (FtpReplyReader::kMaxLineLength + 2) * (FtpReplyReader::kMaxReplyLines + 1));
            // Lines are joined by CRLF only: no line keeps a line feed of its own.
            for (std::size_t lf = reply->text.find('\n'); lf != std::string::npos;
                 lf = reply->text.find('\n', lf + 1)) {
                FUZZ_CHECK(lf > 0 && reply->text[lf - 1] == '\r');
            }
            const int port = transfer::detail::PassivePort(reply->text);
            FUZZ_CHECK(port == -1 || (port >= 1 && port <= 65535));
            // Only a 213 reply gives a size, and never a negative one.
            if (const auto size = transfer::detail::SizeOfReply(reply->text))
                FUZZ_CHECK(reply->code == 213 && *size >= 0);
            FUZZ_CHECK(++replies <= bytes.size());
        }
    }
    return 0;
}
