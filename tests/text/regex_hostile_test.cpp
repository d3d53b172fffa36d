// Pages on which a backtracking search would take minutes or hours. Each case must end quickly
// with no matches; ctest's timeout for this executable turns a slow search into a failure.

#include <gtest/gtest.h>

#include "tests/text/client_pages.h"
#include "text/regex.h"

namespace corvale::text {
namespace {

using Matches = std::vector<std::string>;

TEST(RegexMatchAll, HostilePagesEndWithoutMatches) {
    // The file list after the service changed its wording: no entry has the last literal.
    EXPECT_EQ(RegexMatchAll(kFileListPattern, FileListPage(10000, "下载次数：")), Matches{});
    // One opening marker followed by a megabyte that never closes the entry.
    std::string unclosed = "<div style=\"float:left;\">";
    while (unclosed.size() < (1u << 20)) unclosed += "x&nbsp;";
    EXPECT_EQ(RegexMatchAll(kFileListPattern, unclosed), Matches{});
    // A megabyte of opening brackets and no closing one.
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
