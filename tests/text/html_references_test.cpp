#include "text/html_references.h"

#include <gtest/gtest.h>

#include "text/charset.h"

namespace corvale::text {
namespace {

TEST(DecodeCharacterReferences, DecodesWhatThePageMeansAndKeepsWhatNamesNothing) {
    const struct {
        const char* page;  // UTF-8 here, GBK when decoded
        const char* meant;
    } cases[] = {
        {"报表&amp;统计.xls", "报表&统计.xls"},
        {"&lt;b&gt; &quot;x&quot; &apos;y&apos;", "<b> \"x\" 'y'"},
        {"a&nbsp;b&nbsp;&nbsp;c", "a b  c"},  // GBK has no no-break space
        {"&#20320;&#x597D;&#X597d;", "你好好"},
        {"&times; &alpha; &deg; &sect;", "× α ° §"},
        {"&amp;amp;", "&amp;"},  // decoded once
        // Left as they are: no ";", a name nobody knows, letter case, a number that is no
        // character, a character GBK lacks, an empty reference, a lone "&".
        {"AT&T &amp b", "AT&T &amp b"},
        {"&nosuch; &AMP; &Amp;", "&nosuch; &AMP; &Amp;"},
        {"&#0; &#xD800; &#x110000; &#12a; &#x; &#;", "&#0; &#xD800; &#x110000; &#12a; &#x; &#;"},
        {"&#128512; &copy; &yen;", "&#128512; &copy; &yen;"},
        {"&; & &&amp;", "&; & &&"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(DecodeCharacterReferences(Gbk(c.page)), Gbk(c.meant));
    }
    // A reference longer than any name ends nothing; GBK text around a reference stays intact.
    const std::string longName = "&" + std::string(40, 'a') + ";";
    EXPECT_EQ(DecodeCharacterReferences(longName), longName);
    EXPECT_EQ(DecodeCharacterReferences("\x81\x40&amp;\xFE\x7E"), "\x81\x40&\xFE\x7E");
}

}  // namespace
}  // namespace corvale::text
