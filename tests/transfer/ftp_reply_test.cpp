// The FTP reply reader over the bytes servers send, fed whole and byte by byte, and the port of
// a passive-mode reply.

#include "transfer/ftp_reply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvale::transfer::detail {
namespace {

// Every reply the reader gives for bytes, fed in pieces of the given size.
std::vector<FtpReply> Replies(const std::string& bytes, std::size_t piece) {
    // A new reader per call, so no partial line carries over between cases or piece sizes.
    FtpReplyReader reader;
    std::vector<FtpReply> replies;
    // substr clamps the last piece: 10 bytes in pieces of 4 are fed as 4, 4 and 2.
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        // One feed can complete several replies, so every finished one is drained before the next
        // feed.
        reader.feed(std::string_view(bytes).substr(at, piece));
        while (std::optional<FtpReply> reply = reader.next()) replies.push_back(*reply);
    }
    return replies;
}

// An empty expected list means the reader is still waiting for the rest of a reply.
struct ReplyCase {
    const char* what;
    std::string bytes;
    std::vector<FtpReply> expected;
};

TEST(FtpReplyReader, CutsRepliesAsTheServerSentThem) {
    // One byte over the line limit with no line end; the reader is expected to give a reply of
    // code 0 and empty text for it.
    const std::string longLine(FtpReplyReader::kMaxLineLength + 1, 'x');
    const ReplyCase cases[] = {
        {"one line", "220 ready\r\n", {{220, "220 ready"}}},
        {"LF alone ends a line",
         "220 ready\n331 password\n",
         {{220, "220 ready"}, {331, "331 password"}}},
        {"code alone", "200\r\n", {{200, "200"}}},
        {"not yet complete", "220 rea", {}},
        {"multi-line",
         "230-Welcome\r\n text\r\n230-more\r\n230 done\r\n",
         {{230, "230-Welcome\r\n text\r\n230-more\r\n230 done"}}},
        {"inner line with another code stays inside",
         "211-Features:\r\n211x\r\n 550 not a reply\r\n211 End\r\n226 ok\r\n",
         {{211, "211-Features:\r\n211x\r\n 550 not a reply\r\n211 End"}, {226, "226 ok"}}},
        {"closing line of code alone", "220-a\r\n220\r\n", {{220, "220-a\r\n220"}}},
        {"no code where a reply begins", "hello\r\n", {{0, ""}}},
        {"over-long line", longLine, {{0, ""}}},
    };
    for (const ReplyCase& c : cases) {
        // Each case runs as one feed of all bytes and as single-byte feeds, so partial lines must
        // be kept across feeds and both ways must give the same replies.
        for (std::size_t piece : {c.bytes.size() + 1, std::size_t{1}}) {
            const std::vector<FtpReply> got = Replies(c.bytes, piece);
            // ASSERT ends the case when the counts differ, before the loop indexes past either
            // vector.
            ASSERT_EQ(got.size(), c.expected.size()) << c.what << ", pieces of " << piece;
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].code, c.expected[i].code) << c.what;
                EXPECT_EQ(got[i].text, c.expected[i].text) << c.what;
            }
        }
    }
}

TEST(FtpReplyReader, AReplyOfTooManyLinesIsBroken) {
    std::string bytes = "220-start\r\n";
    // The opening line plus kMaxReplyLines + 1 inner lines pass the limit before "220 end"
    // arrives; only one reply, of code 0, may come out.
    for (int i = 0; i < FtpReplyReader::kMaxReplyLines + 1; ++i) bytes += " line\r\n";
    bytes += "220 end\r\n";
    const std::vector<FtpReply> got = Replies(bytes, bytes.size());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 0);
}

TEST(PassivePort, ReadsTheLastTwoNumbers) {
    const struct {
        const char* reply;
        int port;
    } cases[] = {
        {"227 Entering Passive Mode (127,0,0,1,200,13)", 200 * 256 + 13},
        {"227 =127,0,0,1,0,21", 21},
        {"227 127,0,0,1,4,0 without brackets", 1024},
        {"227 Entering Passive Mode (127,0,0,1,256,1)", -1},  // a number over 255
        {"227 Entering Passive Mode (127,0,0,1,0,0)", -1},    // port 0
        {"227 Entering Passive Mode (127,0,0,1,200)", -1},    // five numbers
        {"227 Entering Passive Mode (127;0;0;1;200;13)", -1},
        {"227 no numbers", -1},
        {"227", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(PassivePort(c.reply), c.port) << c.reply;
}

TEST(SizeOfReply, ReadsTheDigitsOfA213Reply) {
    const struct {
        const char* reply;
        std::optional<std::int64_t> size;
    } cases[] = {
        {"213 1048576", 1048576},
        {"213 0", 0},
        {"213 4294967296  ", 4294967296},                // beyond 32 bits; trailing blanks
        {"213 999999999999999999", 999999999999999999},  // 18 digits
        {"213 9999999999999999999", std::nullopt},       // does not fit
        {"213 12 bytes", std::nullopt},
        {"213 -5", std::nullopt},
        {"213 ", std::nullopt},
        {"213", std::nullopt},
        {"550 No such file", std::nullopt},
        {"213-1234\r\n213 1234", std::nullopt},  // a multi-line reply is not a size
    };
    for (const auto& c : cases) EXPECT_EQ(SizeOfReply(c.reply), c.size) << c.reply;
}

}  // namespace
}  // namespace corvale::transfer::detail
