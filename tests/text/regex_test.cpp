#include "text/regex.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include <iterator>
#include <random>

#include "tests/text/client_pages.h"
#include "text/charset.h"

namespace corvale::text {
namespace {

using Matches = std::vector<std::string>;

// The reference: Boost's own iterator over the whole text with the same syntax options.
Matches PlainBoostMatches(const std::string& pattern, const std::string& text,
                          bool caseInsensitive = false) {
    auto flags = boost::regex::perl | boost::regex::mod_s | boost::regex::no_mod_m;
    if (caseInsensitive) flags |= boost::regex::icase;
    boost::regex re(pattern, flags);
    Matches matches;
    for (boost::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) {
        matches.push_back(it->str());
    }
    return matches;
}

TEST(RegexMatchAll, SuccessiveLazyMatches) {
    EXPECT_EQ(RegexMatchAll("<b>.*?</b>", "<b>1</b> x <b>2</b>"),
              (Matches{"<b>1</b>", "<b>2</b>"}));
    EXPECT_EQ(RegexMatchAll("aa", "aaaaa"), (Matches{"aa", "aa"}));  // no overlap
    EXPECT_EQ(RegexMatchAll("z", "abc"), Matches{});
    // An entry whose pieces span several lines: "." crosses CR and LF.
    std::string record =
        "<div style=\"margin-bottom:5px;    margin-top: 5px;\">2024-01-02\r\n&nbsp;"
        "12.50\n&nbsp;\n" +
        Gbk("已支付") + "</div>";
    EXPECT_EQ(RegexMatchAll(kRecordPattern, "<p>x</p>\n" + record + "\n" + record),
              (Matches{record, record}));
}

TEST(RegexMatchAll, AnchorsOnlyAtTextEnds) {
    EXPECT_EQ(RegexMatchAll("^x", "x\nx"), (Matches{"x"}));
    EXPECT_EQ(RegexMatchAll("x$", "x\nx"), (Matches{"x"}));
    EXPECT_EQ(RegexMatchAll("x$", "x\n"), Matches{});  // not before a final line break
    EXPECT_EQ(RegexMatchAll("^<a>.*?</a>", "<a>1</a>\n<a>2</a>"), (Matches{"<a>1</a>"}));
}

TEST(RegexMatchAll, CaseFlagAndBadPatterns) {
    EXPECT_EQ(RegexMatchAll("ab", "AB ab"), (Matches{"ab"}));
    EXPECT_EQ(RegexMatchAll("ab", "AB ab", true), (Matches{"AB", "ab"}));
    EXPECT_EQ(RegexMatchAll("<A>.*?</a>", "<a>1</A> <A>2</a>", true),
              (Matches{"<a>1</A>", "<A>2</a>"}));
    for (const char* bad : {"(", "a{2,1}", "[z-a]", "\\"}) {
        EXPECT_EQ(RegexMatchAll(bad, "a(b"), Matches{}) << bad;
        EXPECT_EQ(RegexReplaceAll("a(b", bad), "a(b") << bad;
    }
}

TEST(RegexMatchAll, SameMatchesAsPlainBoost) {
    struct Case {
        std::string pattern, text;
        bool caseInsensitive = false;
    } cases[] = {
        {kFileListPattern, FileListPage(50)},
        {kFileListPattern, FileListPage(3) + FileListPage(3, "下载次数：") + FileListPage(2)},
        {kFileListPattern, FileListPage(4, "下载次数：") + FileEntry(9)},  // one giant match
        {kFolderPattern, "<div  style=\"height:35px;\"><a id=\"x12\">" + Gbk("文件夹") +
                             "</a></div>\n<div  style=\"height:35px;\"><a\nid=\"x13\">b</a>"},
        {kStatisticsPattern,
         "<div style=\"margin-top:5px;\">2024-01&nbsp;&nbsp;&nbsp;&nbsp;"
         "&nbsp;31&nbsp;0.93</div><div style=\"margin-top:5px;\">x&nbsp;"
         "</div>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;y&nbsp;</div>"},
        {"<.*?>", "a<b>c<d\ne>f<g"},
        {"&.{1,5};|&#.{1,5};", "a&nbsp;b&#12345;&toolong;&;&x;"},
        {"<!--.*?-->", "<!-- a --><!--b-- >--> -->"},
        {"<script.*?>.*?<\\/script>", "<script a>1</script><script>2</script >3</script>"},
        // Patterns that are not plain chains of literals, including ones whose literals are
        // optional or repeated.
        {"ab*c", "ac abc abbbc"},
        {"colou?r", "color colour"},
        {"a.{2}b", "ab axb axxb axxxb"},
        {"a\\.b", "a.b axb"},
        {"x*", "axxb"},
        {"", "abc"},
        {".*?b", "aab ab b"},
        {"[ab]c", "ac bc cc"},
        {"(ab)+c", "ababc abc"},
        {"a|bc", "abcabc"},
        {"\\d+", "a12b345"},
        {"\\<ab", "ab cab ab"},
        {"\\Qa.b\\E", "a.b axb"},
        {"AB.*?cd", "xab..CD ab Cd", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RegexMatchAll(c.pattern, c.text, c.caseInsensitive),
                  PlainBoostMatches(c.pattern, c.text, c.caseInsensitive))
            << c.pattern;
    }
}

TEST(RegexMatchAll, SameMatchesAsPlainBoostOnGeneratedPatterns) {
    // Patterns assembled from literals, any-runs, quantifiers, anchors, groups and classes, on
    // ASCII texts (no second bytes to skip): wherever the literal analysis applies, it must not
    // change a single match. Fixed seed, so a failure repeats.
    const char* const pieces[] = {"a", "b", "ab", "abc", "A", "x", "<", ">", "&nbsp;", "\\/",
                                  "\\.", ".*?", ".*", ".+?", ".?", ".{2}", ".{0,3}", "?", "*",
                                  "+", "{2}", "^", "$", "(", ")", "|", "[ab]", "\\d"};
    const char textBytes[] = "abcAB.<>x&nbsp;\n";
    std::mt19937 random(20240101);
    auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string pattern, text;
        for (size_t n = 1 + pick(6); n > 0; --n) pattern += pieces[pick(std::size(pieces))];
        for (size_t n = pick(30); n > 0; --n) text += textBytes[pick(sizeof textBytes - 1)];
        const bool caseInsensitive = pick(4) == 0;
        Matches expected;
        try {
            expected = PlainBoostMatches(pattern, text, caseInsensitive);
        } catch (const std::exception&) {
            continue;  // does not compile, or the engine gives up
        }
        ++compared;
        ASSERT_EQ(RegexMatchAll(pattern, text, caseInsensitive), expected)
            << "pattern " << pattern << " text " << text << " caseInsensitive " << caseInsensitive;
    }
    EXPECT_GT(compared, 5000);
}

TEST(RegexMatchAll, MatchesNeverStartOnSecondByteOfCharacter) {
    const std::string trailA = "\x81\x61";  // a two-byte character whose second byte is 'a'
    EXPECT_EQ(RegexMatchAll("a", trailA + "a"), (Matches{"a"}));
    EXPECT_EQ(RegexMatchAll("a.*?z", trailA + "xz az"), (Matches{"az"}));
    EXPECT_EQ(RegexMatchAll("a(b|c)", trailA + "b ac"), (Matches{"ac"}));
    EXPECT_EQ(RegexReplaceAll(trailA + "b ab", "ab"), trailA + "b ");
}

TEST(RegexMatchAll, StrayBytesDoNotHideTheNextTag) {
    // A name cut in the middle of a character, and the one-byte euro sign 0x80: the "<" after
    // either is no second byte, so the entry or tag there is still found, as plain Boost finds it.
    const std::string cutName = Gbk("资料") + "\xD6";
    const std::string euro = "\x80";
    const std::string page = cutName + FileEntry(1) + euro + FileEntry(2);
    const Matches entries = RegexMatchAll(kFileListPattern, page);
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries, PlainBoostMatches(kFileListPattern, page));
    EXPECT_EQ(RegexMatchAll("<.*?>", cutName + "<b>x" + euro + "<i>"), (Matches{"<b>", "<i>"}));
    EXPECT_EQ(HtmlToText(cutName + "<b>x</b>" + euro + "<i>y</i>"), cutName + "x" + euro + "y");
}

TEST(RegexMatchAll, EngineLimitsGiveNoMatches) {
    // Exponential backtracking that the engine stops by raising an error while matching.
    const std::string pattern = "(.*?,){11}P";
    const std::string text = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25";
    EXPECT_ANY_THROW(PlainBoostMatches(pattern, text));
    EXPECT_EQ(RegexMatchAll(pattern, text), Matches{});
    EXPECT_EQ(RegexReplaceAll(text, pattern), text);
}

TEST(RegexMatchAll, LongWellFormedPage) {
    std::string page = FileListPage(10000);
    Matches matches = RegexMatchAll(kFileListPattern, page);
    ASSERT_EQ(matches.size(), 10000u);
    const std::string label = Gbk("下载量：");
    EXPECT_EQ(matches.front(), FileEntry(0).substr(0, FileEntry(0).find(label) + label.size()));
    EXPECT_EQ(matches, PlainBoostMatches(kFileListPattern, page));
}

TEST(RegexReplaceAll, RemovesEveryMatch) {
    EXPECT_EQ(RegexReplaceAll("a<1>b<2>c", "<.*?>"), "abc");
    EXPECT_EQ(RegexReplaceAll("", "<.*?>"), "");
    EXPECT_EQ(RegexReplaceAll("abc", "x*"), "abc");
}

TEST(HtmlToText, Reductions) {
    struct Case {
        std::string html, text;
    } cases[] = {
        {"<p>a&nbsp;b</p>&amp;<!-- one\ntwo -->c", "abc"},
        {"<!DOCTYPE html><script>x<y</script><style a>p{}</style>t", "t"},
        {"<SCRIPT>kept</SCRIPT>\nline", "kept\nline"},  // case-sensitive: only the tags go
        {"a &lt;&#8364;&toolong; b\r\nc", "a &toolong; b\r\nc"},
        {Gbk("<b>公告</b>：&nbsp;今天"), Gbk("公告：今天")},
    };
    for (const Case& c : cases) EXPECT_EQ(HtmlToText(c.html), c.text) << c.html;
}

}  // namespace
}  // namespace corvale::text
