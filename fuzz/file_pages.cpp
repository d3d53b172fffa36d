// The readers of the file list, folder, folder details and search pages, with the markers and
// patterns of the client's hidden fields, on hostile pages.
#include <string>

#include "fields.h"
#include "files/page_readers.h"
#include "fuzz_input.h"

using namespace corvale;

namespace {

void CheckEntries(const std::vector<files::Entry>& entries, std::string_view page) {
    for (const files::Entry& entry : entries) {
        FUZZ_CHECK(entry.name.size() <= page.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string sectionMarker = fuzz::Field("main", "编辑框38");
    static const std::string filePattern = fuzz::Field("main", "编辑框5");
    static const std::string folderPattern = fuzz::Field("main", "编辑框1");
    static const std::string windowFolderPattern = fuzz::Field("folder", "编辑框1");
    static const std::string hitPattern = fuzz::Field("main", "编辑框35");
    static const std::string nameMarker = fuzz::Field("main", "编辑框36");
    static const std::string idMarker = fuzz::Field("main", "编辑框37");
    const std::string_view page = fuzz::AsText(data, size);

    const files::FileListPage list = files::ReadFileListPage(page, sectionMarker, filePattern);
    FUZZ_CHECK(list.section.size() <= page.size());
    CheckEntries(list.files, page);
    CheckEntries(files::ReadFolderEntries(page, folderPattern), page);
    CheckEntries(files::ReadFolderEntries(page, windowFolderPattern), page);
    FUZZ_CHECK(files::ReadDetailsParent(page).size() <= page.size());
    // "&nbsp;" becomes one blank: a hit's name is never longer than the page.
    CheckEntries(files::ReadSearchHits(page, hitPattern, nameMarker, idMarker), page);
    return 0;
}
