/*
 * Cuts entries out of the service's HTML with TextBetween markers and regex matches, then decodes
 * character references in names and reads ids with ToInt. The readers keep no state; callers pass
 * in the patterns and markers.
 */
#include "files/page_readers.h"

#include "text/charset.h"
#include "text/html_references.h"
#include "text/regex.h"
#include "text/text.h"

namespace corvale::files {

using text::TextBetween;
using text::ToInt;

FileListPage ReadFileListPage(std::string_view page, std::string_view sectionMarker,
                              std::string_view entryPattern) {
    FileListPage result;
    // Entries and the page count are searched only within this section, so matches before the
    // marker are ignored. "…总共有12页…" inside it gives a page count of 12.
    result.section = TextBetween(page, sectionMarker, "</body>");
    result.pageCount = ToInt(TextBetween(result.section, text::Gbk("总共有"), text::Gbk("页")));
    // These views point into result.section, so they are consumed here, before result is returned
    // and may be moved.
    const std::vector<std::string_view> matches =
        text::RegexMatchViews(entryPattern, result.section);
    result.files.reserve(matches.size());
    for (std::string_view match : matches) {
        result.files.push_back(
            {text::DecodeCharacterReferences(TextBetween(match, R"(5px;">)", "&nbsp;")),
             ToInt(TextBetween(match, "?pid=", "\""))});
    }
    return result;
}

std::vector<Entry> ReadFolderEntries(std::string_view page, std::string_view folderPattern) {
    std::vector<Entry> folders;
    for (const std::string& match : text::RegexMatchAll(folderPattern, page)) {
        // An inner text of ... target="_blank"><img src="f.gif">Docs&nbsp;...&ml=42" gives the
        // label "><img src="f.gif">Docs, the name "Docs" and the id 42.
        const std::string inner = TextBetween(match, "margin-left: 10px;", "</a>");
        const std::string label = TextBetween(inner, "_blank", "&nbsp;");
        // An icon element may stand before the name: the name is what follows the last tag.
        const size_t lastTagEnd = label.rfind('>');
        std::string name = lastTagEnd == std::string::npos ? label : label.substr(lastTagEnd + 1);
        folders.push_back(
            {text::DecodeCharacterReferences(name), ToInt(TextBetween(inner, "&ml=", "\""))});
    }
    return folders;
}

Entry DefaultFolder() { return {text::Gbk("默认文件夹"), 0}; }

std::string ReadDetailsParent(std::string_view detailsPage) {
    return TextBetween(detailsPage, R"(<option selected value=")", "\"");
}

std::vector<Entry> ReadSearchHits(std::string_view page, std::string_view hitPattern,
                                  std::string_view nameMarker, std::string_view idMarker) {
    std::vector<Entry> hits;
    for (const std::string& match : text::RegexMatchAll(hitPattern, page)) {
        // The name stops at the first "<" after nameMarker, so nameMarker followed by "a.txt</td>"
        // gives "a.txt"; the id likewise ends at "<".
        hits.push_back({text::DecodeCharacterReferences(TextBetween(match, nameMarker, "<")),
                        ToInt(TextBetween(match, idMarker, "<"))});
    }
    return hits;
}

}  // namespace corvale::files
