#include "text/charset.h"

#include <gtest/gtest.h>

namespace corvale::text {
namespace {

const std::string kZhongGbk = "\xD6\xD0";  // 中
const std::string kZhongUtf8 = "\xE4\xB8\xAD";

TEST(ConvertCharset, RoundTrips) {
    EXPECT_EQ(ConvertCharset("a" + kZhongGbk + "b", "GBK", "UTF-8"), "a" + kZhongUtf8 + "b");
    EXPECT_EQ(ConvertCharset("a" + kZhongUtf8 + "b", "UTF-8", "GBK"), "a" + kZhongGbk + "b");
    std::string fullWidth = "\xEF\xBC\x9A";  // ：
    EXPECT_EQ(ConvertCharset(fullWidth, "UTF-8", "GBK"), "\xA3\xBA");
}

TEST(ConvertCharset, FailuresGiveEmptyText) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* from;
        const char* to;
    } cases[] = {
        {"character GBK lacks", "ok \xF0\x9F\x98\x80", "UTF-8", "GBK"},  // an emoji
        {"invalid UTF-8",
         "ab\xFF"
         "cd",
         "UTF-8", "GBK"},
        {"truncated UTF-8", "ab\xE4\xB8", "UTF-8", "GBK"},
        {"invalid GBK", "ab\xD6", "GBK", "UTF-8"},  // lone lead byte
        {"unknown charset", "abc", "NO-SUCH-CHARSET", "UTF-8"},
        {"no charset", "abc", nullptr, "UTF-8"},
        {"empty input", "", "GBK", "UTF-8"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertCharset(c.bytes, c.from, c.to), "") << c.what;
}

TEST(ConvertCharset, OutputLargerThanInputGrows) {
    // Every GBK character becomes three UTF-8 bytes: 1.5 times the input, past the first buffer.
    std::string gbk, utf8;
    for (int i = 0; i < 5000; ++i) {
        gbk += kZhongGbk;
        utf8 += kZhongUtf8;
    }
    EXPECT_EQ(ConvertCharset(gbk, "GBK", "UTF-8"), utf8);
    // Four bytes per ASCII byte: needs several growth steps, still well inside the limit.
    std::string ascii(1000, 'x');
    EXPECT_EQ(ConvertCharset(ascii, "UTF-8", "UTF-32LE").size(), 4000u);
}

TEST(EdgeConversions, Utf8AndGbk) {
    EXPECT_EQ(Gbk("中"), kZhongGbk);
    EXPECT_EQ(Gbk(""), "");
    bool ok = false;
    EXPECT_EQ(ToUtf8(kZhongGbk, &ok), kZhongUtf8);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ToUtf8("\xFF", &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(ToUtf8("", &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(FromUtf8(kZhongUtf8, &ok), kZhongGbk);
    EXPECT_TRUE(ok);
    EXPECT_EQ(FromUtf8("\xF0\x9F\x98\x80", &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(ToUtf8Lossy("a\xFF" + kZhongGbk + "\xD6"),
              "a\xEF\xBF\xBD" + kZhongUtf8 + "\xEF\xBF\xBD");
    // A1 40 is a well-formed pair that GBK leaves unmapped: one replacement, and its second byte
    // does not come out as "@"; after a stray lead byte the next "<" stays.
    EXPECT_EQ(ToUtf8Lossy("\xA1\x40" "b\xD6<"), "\xEF\xBF\xBD" "b\xEF\xBF\xBD<");
}

TEST(Gbk, LiteralWithoutGbkFormIsAProgrammingError) {
#ifdef NDEBUG
    EXPECT_EQ(Gbk("a\xF0\x9F\x98\x80"
                  "b"),
              "a?b");  // one "?" for the whole character
#else
    EXPECT_DEATH(Gbk("a\xF0\x9F\x98\x80"
                     "b"),
                 "no GBK form");
#endif
}

}  // namespace
}  // namespace corvale::text
