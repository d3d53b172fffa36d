#include "text/text.h"

#include <gtest/gtest.h>

#include <climits>

namespace corvale::text {
namespace {

// GBK bytes spelled out, so that these tests do not depend on the charset conversion.
const std::string kZhong = "\xD6\xD0";           // 中
const std::string kXiao = "\xD0\xA1";            // 小: its first byte is 中's second byte
const std::string kFullWidthBlank = "\xA1\xA1";  // 　
const std::string kTrailA = "\x81\x61";          // a two-byte character whose second byte is 'a'

struct FindCase {
    std::string text, sub;
    int start;
    bool caseInsensitive;
    int expected;
};

TEST(FindText, StepsOverTwoByteCharacters) {
    const FindCase cases[] = {
        {"ab" + kZhong + "c", "c", 1, false, 5},
        {kZhong + kFullWidthBlank, kXiao, 1, false, -1},  // would match at the odd byte 2
        {"x" + kXiao + kZhong, kXiao, 1, false, 2},
        {kTrailA + "a", "a", 1, false, 3},  // the 'a' inside the character is skipped
        {kZhong + kFullWidthBlank + kXiao, kXiao, 1, false, 5},  // odd byte 2 skipped, then found
        {"a" + kZhong + kZhong + kZhong + "\xD0", "\xD0", 1, false, 8},  // only the last is aligned
        {"abcabc", "bc", 3, false, 5},
        {"abc", "c", 0, false, 3},   // start below 1 counts as 1
        {"abc", "c", 4, false, -1},  // start beyond the end
        {"abc", "", 1, false, 1},
        {"abc", "", 3, false, 1},
        {"", "", 1, false, -1},
        {"abc", "abcd", 1, false, -1},
        {"xABc", "abC", 1, true, 2},
        {"xABc", "abC", 1, false, -1},
        {"\x81"
         "A",
         "\x81"
         "a",
         1, true, -1},  // no folding inside a character
        {kZhong + "Q", kZhong + "q", 1, true, 1},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(FindText(c.text, c.sub, c.start, c.caseInsensitive), c.expected)
            << "text=" << c.text << " sub=" << c.sub << " start=" << c.start;
    }
}

TEST(FindText, LastOccurrenceAndContains) {
    EXPECT_EQ(FindLastText("abcabc", "bc"), 5);
    EXPECT_EQ(FindLastText("aaaa", "aa"), 3);
    EXPECT_EQ(FindLastText(kZhong + kFullWidthBlank, kXiao), -1);
    EXPECT_EQ(FindLastText("xAbxab", "AB", true), 5);
    EXPECT_EQ(FindLastText("abc", "z"), -1);
    EXPECT_EQ(FindLastText("", "a"), -1);
    EXPECT_TRUE(Contains("a" + kZhong, kZhong));
    EXPECT_FALSE(Contains(kZhong + kFullWidthBlank, kXiao));
    EXPECT_TRUE(Contains("HELLO", "ell", true));
}

TEST(TextBetween, MarkerRules) {
    struct Case {
        std::string text, start, end, expected;
    } cases[] = {
        {"a[x]b[y]", "[", "]", "x"},
        {"a[]b", "[", "]", ""},
        {"a[xyz", "[", "]", ""},  // end marker does not follow: empty
        {"a]b[c", "[", "]", ""},  // end marker only before the start marker
        // Absent start marker: the cut starts at length(start) - 1 = 1, up to the end marker.
        {"abcd<e", "<<", "<", "abcd"},
        {"abcdef]", "xyz", "]", "bcdef"},
        {"abc]", "x", "]", ""},   // one-byte start marker: middle from 0 is empty
        {"abc", "xyz", "]", ""},  // both absent
        {"<td>" + kZhong + "</td>", "<td>", "</td>", kZhong},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextBetween(c.text, c.start, c.end), c.expected)
            << c.text << " " << c.start << " " << c.end;
    }
}

TEST(Cutting, MiddleLeftRight) {
    EXPECT_EQ(Middle("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Middle("abcdef", 5, 10), "ef");
    EXPECT_EQ(Middle("abcdef", 0, 3), "");
    EXPECT_EQ(Middle("abcdef", 7, 1), "");
    EXPECT_EQ(Middle("abcdef", 2, 0), "");
    EXPECT_EQ(Middle("abcdef", 2, -1), "");
    EXPECT_EQ(Left("abc", 2), "ab");
    EXPECT_EQ(Left("abc", 9), "abc");
    EXPECT_EQ(Left("abc", 0), "");
    EXPECT_EQ(Right("abc", 2), "bc");
    EXPECT_EQ(Right("abc", 9), "abc");
    EXPECT_EQ(Right("abc", -1), "");
}

TEST(Replacing, AtAndAll) {
    EXPECT_EQ(ReplaceAt("abcdef", 2, 3, "XY"), "aXYef");
    EXPECT_EQ(ReplaceAt("abc", 4, 2, "Z"), "abcZ");
    EXPECT_EQ(ReplaceAt("abc", 2, 99, ""), "a");
    EXPECT_EQ(ReplaceAll("a.b.c", ".", "--"), "a--b--c");
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAll("ab", "b", "bb"), "abb");  // the replacement is not rescanned
    EXPECT_EQ(ReplaceAll(kZhong + kFullWidthBlank, kXiao, "!"), kZhong + kFullWidthBlank);
}

TEST(CaseFolding, TouchesAsciiLettersOnly) {
    EXPECT_EQ(ToUpperAscii("abc-XyZ" + kTrailA), "ABC-XYZ" + kTrailA);
    EXPECT_EQ(ToLowerAscii("ABC-xYz\x81"
                           "A"),
              "abc-xyz\x81"
              "A");
}

TEST(Spaces, RemoveAndTrim) {
    EXPECT_EQ(RemoveSpaces(" a b" + kFullWidthBlank + "c "), "abc");
    // A1 A1 across two characters (trail A1 of one, lead A1 of the next) is no blank.
    std::string straddling = "\xB0\xA1\xA1\xB0";
    EXPECT_EQ(RemoveSpaces(straddling), straddling);
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("   "), "");
}

TEST(SplitText, DelimiterRules) {
    using Pieces = std::vector<std::string>;
    struct Case {
        std::string text, delimiter;
        Pieces expected;
    } cases[] = {
        {"", ",", {}},
        {"a,b", ",", {"a", "b"}},
        {",a", ",", {"", "a"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,b,", ",", {"a", "b"}},
        {",", ",", {""}},
        {"abc", ",", {"abc"}},
        {"a||b", "||", {"a", "b"}},
        {kZhong + kFullWidthBlank, kXiao, {kZhong + kFullWidthBlank}},
        {"a" + kFullWidthBlank + "b", kFullWidthBlank, {"a", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitText(c.text, c.delimiter), c.expected) << c.text;
}

TEST(Numbers, CStyleReading) {
    struct IntCase {
        std::string text;
        int expected;
    } ints[] = {
        {"42", 42},
        {"  -17x", -17},
        {"+8", 8},
        {"abc", 0},
        {"", 0},
        {"3.9", 3},
        {"12 34", 12},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"-2147483648", INT_MIN},
        {std::string("7\0"
                     "9",
                     3),
         7},
    };
    for (const IntCase& c : ints) EXPECT_EQ(ToInt(c.text), c.expected) << c.text;
    EXPECT_DOUBLE_EQ(ToNumber("3.25abc"), 3.25);
    EXPECT_DOUBLE_EQ(ToNumber(" -1e3"), -1000);
    EXPECT_DOUBLE_EQ(ToNumber("x"), 0);
    EXPECT_DOUBLE_EQ(ToNumber("8080/x"), 8080);
}

TEST(Numbers, ShortestText) {
    EXPECT_EQ(NumberText(0), "0");
    EXPECT_EQ(NumberText(-0.0), "0");
    EXPECT_EQ(NumberText(42), "42");
    EXPECT_EQ(NumberText(-3), "-3");
    EXPECT_EQ(NumberText(0.1), "0.1");
    EXPECT_EQ(NumberText(2.5), "2.5");
    EXPECT_EQ(NumberText(1e20), "100000000000000000000");
}

TEST(CutAtNul, EndsAtFirstNul) {
    EXPECT_EQ(CutAtNul(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(CutAtNul("abc"), "abc");
    EXPECT_EQ(CutAtNul(std::string(255, '\0')), "");
}

}  // namespace
}  // namespace corvale::text
