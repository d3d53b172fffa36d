/*
 * Checks Md5HexOfFile against fixed digests by writing each case in turn to one scratch file, and
 * checks that it reports the number of bytes read. A second test checks that a missing path and a
 * directory both give an empty string, with the count set to 0 for the missing file.
 */
#include "transfer/md5.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace corvale::transfer {
namespace {

using testing::ScratchFolder;
using testing::WriteFile;

TEST(Md5HexOfFile, KnownDigests) {
    struct Case {
        std::string content;
        const char* digest;
    };
    // The cases cover an empty file, plain text, NUL and high bytes that text handling would
    // alter, and sizes at and far beyond one read block.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string("\0\xff\r\n\x80x", 6), "4ef47465a713706278868d5365ea7f56"},  // bytes, not text
        {std::string(65536, 'a'), "2d61aa54b58c2e94403fb092c3dbc027"},    // exactly one read block
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},  // many blocks
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        // The same path is rewritten for each case, because WriteFile truncates before writing.
        const auto path = folder.path() / "f";
        WriteFile(path, c.content);
        // Starting at -1 shows whether the function wrote the count at all.
        std::int64_t bytesRead = -1;
        EXPECT_EQ(Md5HexOfFile(path, &bytesRead), c.digest) << c.content.substr(0, 20);
        EXPECT_EQ(bytesRead, static_cast<std::int64_t>(c.content.size()));
    }
}

TEST(Md5HexOfFile, UnreadableGivesEmpty) {
    ScratchFolder folder;
    std::int64_t bytesRead = -1;
    EXPECT_EQ(Md5HexOfFile(folder.path() / "missing", &bytesRead), "");
    EXPECT_EQ(bytesRead, 0);
    // Called without a count, so the out parameter is optional.
    EXPECT_EQ(Md5HexOfFile(folder.path()), "");  // a directory
}

}  // namespace
}  // namespace corvale::transfer
