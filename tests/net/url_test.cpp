#include "net/url.h"

#include <gtest/gtest.h>

namespace corvale::net {
namespace {

struct UrlCase {
    std::string url;
    std::string host;
    std::string hostWithPort;
    int port;
    std::string path;
};

TEST(UrlDecomposition, SplitsTheClientsUrlsWithTheirOddCases) {
    const UrlCase cases[] = {
        {"http://MyHost/a/b.php?pid=7", "myhost", "myhost", 80, "/a/b.php?pid=7"},
        {"http://host:8080/x", "host", "host:8080", 8080, "/x"},
        {"http://host", "host", "host", 80, "/"},
        // No "/" after the host: the query belongs to the host.
        {"http://host?x=1", "host?x=1", "host?x=1", 80, "/"},
        // An upper-case scheme is not one: the host is the piece before the first "/".
        {"HTTP://host/x", "http", "http:", 0, "//host/x"},
        // No digits after the colon.
        {"http://host:/x", "host", "host:", 0, "/x"},
        {"host/x", "host", "host", 80, "/x"},
        {"http://host:8080abc/x?a=b/c", "host", "host:8080abc", 8080, "/x?a=b/c"},
        {"http://host:99999999999/", "host", "host:99999999999", 0, "/"},
        // Hosts whose text also occurs in the scheme keep their own path.
        {"http://h/x", "h", "h", 80, "/x"},
        {"http://tp:81/a/b", "tp", "tp:81", 81, "/a/b"},
        // Double-byte characters are not folded.
        {"http://\xC4\xE3Host/\xC4\xE3", "\xC4\xE3host", "\xC4\xE3host", 80, "/\xC4\xE3"},
        {"", "", "", 80, "/"},
        {"http://", "", "", 80, "/"},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlHost(c.url), c.host);
        EXPECT_EQ(UrlHost(c.url, true), c.hostWithPort);
        EXPECT_EQ(UrlPort(c.url), c.port);
        EXPECT_EQ(UrlPath(c.url), c.path);
    }
}

TEST(UrlDecomposition, EscapesOnlyBytesThatCannotTravelRaw) {
    EXPECT_EQ(EscapeUrlForWire("http://h/a b?q=\xC4\xE3&x=%41#f\r\n\t\x7F~"),
              "http://h/a%20b?q=%C4%E3&x=%41#f%0D%0A%09%7F~");
    EXPECT_EQ(EscapeUrlForWire(std::string("a\0b", 3)), "a%00b");
}

}  // namespace
}  // namespace corvale::net
