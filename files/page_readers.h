#pragma once
// Readers of the service's file, folder and search pages: pure functions from page text (GBK)
// and the markers and patterns of the hidden fields to entries. Names are cut out as the page
// holds them and then have their character references decoded ("报表&amp;统计.xls" is the
// file "报表&统计.xls"); ids read as C-style leading decimal digits, 0 when there are none. A missing marker gives what TextBetween gives for it, so a malformed entry
// still yields an entry. Thread-safe: each call compiles its own pattern.

#include <string>
#include <string_view>
#include <vector>

namespace corvale::files {

// One entry of a list: display text and the id it carries as item data.
struct Entry {
    std::string name;  // GBK
    int id = 0;
    bool operator==(const Entry&) const = default;
};

struct FileListPage {
    std::string section;  // from the section marker up to "</body>"
    int pageCount = 0;    // the number between "总共有" and "页"; 0 when it is not a number
    std::vector<Entry> files;
};

// A file-list page: the section after sectionMarker, its page count, and one entry per match of
// entryPattern in the section (name between `5px;">` and "&nbsp;", id after "?pid=").
FileListPage ReadFileListPage(std::string_view page, std::string_view sectionMarker,
                              std::string_view entryPattern);

// A folder page: one entry per match of folderPattern, in page order; empty when nothing
// matches (the callers then offer the default folder alone, see DefaultFolder).
std::vector<Entry> ReadFolderEntries(std::string_view page, std::string_view folderPattern);

// The entry a folder chooser holds when its page lists no folder.
Entry DefaultFolder();

// The parent folder id marked on a folder details page, as text (compared as text).
std::string ReadDetailsParent(std::string_view detailsPage);

// A search result page (already GBK): one hit per match of hitPattern, the name after
// nameMarker up to "<" (each "&nbsp;" a blank), the id after idMarker.
std::vector<Entry> ReadSearchHits(std::string_view page, std::string_view hitPattern,
                                  std::string_view nameMarker, std::string_view idMarker);

}  // namespace corvale::files
