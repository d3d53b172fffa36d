/*
 * Checks the name chosen for a downloaded file from a Content-Disposition value and a URL, the
 * cutting of over-long names, and the numbered names used when a name is taken. Each row gives the
 * inputs and the exact expected name. Slashes, backslashes and ".." never survive into the result,
 * percent escapes and quoted strings are decoded, and the URL's last segment or "download" is used
 * when the header yields nothing usable.
 */
#include "transfer/download_name.h"

#include <gtest/gtest.h>

namespace corvale::transfer::detail {
namespace {

TEST(DownloadFileName, StaysInsideItsDirectory) {
    struct Case {
        const char* contentDisposition;
        const char* url;
        const char* expected;
    };
    // Rows are header, URL, expected name. The query and fragment of a URL never form part of the
    // name. An empty quoted filename falls back to the URL's name. Where filename* and filename
    // are both given, the filename* value is the one expected.
    const Case cases[] = {
        {"", "http://h/dir/file.zip", "file.zip"},
        {"", "http://h/dir/file.zip?x=/y#z/w", "file.zip"},
        {"", "http://h/get/..%2F..%2Fy.txt", "y.txt"},
        {"", "http://h/get/a%5Cb", "ab"},
        {"", "http://h/get/", "download"},
        {"", "http://h", "download"},
        {"", "http://h/..", "download"},
        {"", "http://h/%2E%2E", "download"},
        {"", "http://h/a%00b%0D%0Ac%7F", "abc"},
        {"", "http://h/%E6%B5%8B.txt", "测.txt"},  // UTF-8 bytes
        {"", "http://h/%B2%E2.txt", "测.txt"},     // GBK bytes
        {"attachment; filename=\"../../x\"", "http://h/f.bin", "x"},
        {"attachment; filename=\"a/b\"", "http://h/f.bin", "ab"},
        {"attachment; filename=\"..\\\\..\\\\z\"", "http://h/f.bin", "z"},
        {"attachment; filename=\"\"", "http://h/f.bin", "f.bin"},
        {"attachment; filename=plain.txt; size=3", "http://h/f.bin", "plain.txt"},
        {"attachment; filename=\"quoted \\\"name\\\".txt\"", "http://h/f.bin",
         "quoted \"name\".txt"},
        {"attachment; filename*=UTF-8''%E6%8A%A5%E5%91%8A.pdf; filename=\"r.pdf\"", "http://h/f",
         "报告.pdf"},
        {"attachment; filename*=GBK''%B2%E2.doc", "http://h/f", "测.doc"},
        {"attachment; filename=\"\xb2\xe2.txt\"", "http://h/f", "测.txt"},
        // GBK whose second byte is "\" (謀 = D6 5C): part of the character, not an escape.
        {"attachment; filename=\"\xd6\x5c.txt\"", "http://h/f", "謀.txt"},
        {"attachment; filename=\"\xd6\x5c\"; size=1", "http://h/f", "謀"},
        {"attachment; filename=\"\xc3\xa9\\\"q\\\".txt\"", "http://h/f", "é\"q\".txt"},
        {"attachment; filename=\"  .  \"", "http://h/f", "download"},
        {"inline", "http://h/page.html", "page.html"},
    };
    // The header and URL are streamed with a failure so that the failing row can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(DownloadFileName(c.contentDisposition, c.url), c.expected)
            << c.contentDisposition << " | " << c.url;
}

TEST(DownloadFileName, LongNamesKeepTheirExtension) {
    // 300 'n' plus ".tar" is 304 bytes. The expected result is cut to 200 bytes with the extension
    // kept, so ".tar" sits at offset 196 after 196 'n'.
    const std::string name = SafeFileName(std::string(300, 'n') + ".tar");
    EXPECT_EQ(name.size(), 200u);
    EXPECT_EQ(name.substr(196), ".tar");
    // Cut on a character boundary: 300 three-byte characters.
    std::string wide;
    // In this source "测" is three UTF-8 bytes, so 300 of them make 900 bytes. A result size that
    // is a multiple of 3 and at most 200, such as 198, shows that no character was split.
    for (int i = 0; i < 300; ++i) wide += "测";
    const std::string cut = SafeFileName(wide);
    EXPECT_LE(cut.size(), 200u);
    EXPECT_EQ(cut.size() % 3, 0u);
}

TEST(AlternativeName, NumberGoesBeforeTheExtension) {
    // The number goes before the last dot only: "a.tar.gz" splits before ".gz". A name without a
    // dot, or with only a leading dot, gets the number at its end.
    EXPECT_EQ(AlternativeName("data.bin", 1), "data(1).bin");
    EXPECT_EQ(AlternativeName("a.tar.gz", 12), "a.tar(12).gz");
    EXPECT_EQ(AlternativeName("README", 2), "README(2)");
    EXPECT_EQ(AlternativeName(".profile", 3), ".profile(3)");
}

}  // namespace
}  // namespace corvale::transfer::detail
