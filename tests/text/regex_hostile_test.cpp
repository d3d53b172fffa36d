// Pages on which a backtracking search would take minutes or hours. Each case must end quickly
// with no matches; ctest's timeout for this executable turns a slow search into a failure.

#include <gtest/gtest.h>

#include "tests/text/client_pages.h"
#include "text/regex.h"

namespace corvale::text {
namespace {

using Matches = std::vector<std::string>;

// The larger sizes are where a backtracking search alone runs past the timeout. Measured for
// Boost alone: about 5 s for 10,000 entries and 50 s for 100,000; 30 s for the 1 MB entry and
// two minutes for the 10 MB one.
TEST(RegexMatchAll, FileListLackingTheLastLiteral) {
    // The file list after the service changed its wording: no entry has the last literal.
    for (int entries : {10000, 200000}) {
        EXPECT_EQ(RegexMatchAll(kFileListPattern, FileListPage(entries, "下载次数：")), Matches{})
            << entries;
    }
}

TEST(RegexMatchAll, EntryThatNeverCloses) {
    // One opening marker followed by megabytes that never complete the entry.
    for (size_t size : {size_t{1} << 20, size_t{10} << 20}) {
        std::string unclosed = "<div style=\"float:left;\">";
        while (unclosed.size() < size) unclosed += "x&nbsp;";
        EXPECT_EQ(RegexMatchAll(kFileListPattern, unclosed), Matches{}) << size;
    }
}

TEST(RegexMatchAll, BracketsThatNeverClose) {
    std::string brackets(1u << 20, '<');
    EXPECT_EQ(RegexMatchAll("<.*?>", brackets), Matches{});
    EXPECT_EQ(HtmlToText("<!--" + brackets), "<!--" + brackets);
}

TEST(HtmlToText, UnclosedElementsEndQuickly) {
    // Script openings that are never closed: only the tags themselves go.
    std::string page, text;
    for (int i = 0; i < 100000; ++i) {
        page += "<script>x<style>y";
        text += "xy";
    }
    EXPECT_EQ(HtmlToText(page), text);
}

}  // namespace
}  // namespace corvale::text
