#include "text/regex.h"

#include <gtest/gtest.h>

namespace corvale::text {
namespace {

using Matches = std::vector<std::string>;

TEST(RegexMatchAll, SuccessiveLazyMatches) {
    EXPECT_EQ(RegexMatchAll("<b>.*?</b>", "<b>1</b> x <b>2</b>"), (Matches{"<b>1</b>", "<b>2</b>"}));
    EXPECT_EQ(RegexMatchAll("a.*?c", "xabcabc"), (Matches{"abc", "abc"}));
    EXPECT_EQ(RegexMatchAll("aa", "aaaaa"), (Matches{"aa", "aa"}));   // no overlap
    EXPECT_EQ(RegexMatchAll("z", "abc"), Matches{});
}

TEST(RegexMatchAll, DotCrossesLinesAnchorsAtTextEnds) {
    EXPECT_EQ(RegexMatchAll("<div>.*?</div>", "<div>a\r\nb\nc</div>"),
              (Matches{"<div>a\r\nb\nc</div>"}));
    EXPECT_EQ(RegexMatchAll("^x", "x\nx"), (Matches{"x"}));
    EXPECT_EQ(RegexMatchAll("x$", "x\nx"), (Matches{"x"}));
}

TEST(RegexMatchAll, CaseFlagAndBadPatterns) {
    EXPECT_EQ(RegexMatchAll("ab", "AB ab"), (Matches{"ab"}));
    EXPECT_EQ(RegexMatchAll("ab", "AB ab", true), (Matches{"AB", "ab"}));
    EXPECT_EQ(RegexMatchAll("(", "(("), Matches{});
    EXPECT_EQ(RegexReplaceAll("a(b", "("), "a(b");
}

TEST(RegexReplaceAll, RemovesEveryMatch) {
    EXPECT_EQ(RegexReplaceAll("a<1>b<2>c", "<.*?>"), "abc");
    EXPECT_EQ(RegexReplaceAll("", "<.*?>"), "");
    EXPECT_EQ(RegexReplaceAll("abc", "x*"), "abc");
}

TEST(HtmlToText, EntitiesAndComments) {
    EXPECT_EQ(HtmlToText("<p>a&nbsp;b</p>&amp;<!-- one\ntwo -->c"), "abc");
    EXPECT_EQ(HtmlToText("<!DOCTYPE html><script>x<y</script><style a>p{}</style>t"), "t");
    EXPECT_EQ(HtmlToText("<SCRIPT>kept</SCRIPT>\nline"), "kept\nline");
}

}  // namespace
}  // namespace corvale::text
