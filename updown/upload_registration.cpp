#include "updown/upload_registration.h"

#include <vector>

#include "controls/names.h"
#include "files/file_list.h"
#include "files/page_readers.h"
#include "shell/app.h"
#include "text/charset.h"
#include "text/support_log.h"
#include "text/text.h"
#include "transfer/md5.h"
#include "updown/upload_flow.h"

namespace corvale::updown {

namespace main_window = controls::main_window;

namespace {

constexpr char kRegisteredMarker[] = "INSERT INTO `wenjian`";

// The files named `name` on one page of the folder's file list, and the page count.
files::FileListPage ListPage(shell::App& app, int folderId, int page) {
    std::string address = files::FolderFilesAddress(app, folderId);
    if (page > 0) address += "&yms=" + std::to_string(page);
    return files::ReadFileListPage(
        app.fetchPageText(address),
        app.ui.text(main_window::kWindow, main_window::kFileListSectionMarker),
        app.ui.text(main_window::kWindow, main_window::kFileEntryPattern));
}

// Whether the folder lists a file of the local file's name and MD5. The list holds a new file
// on its first page (newest first) or on its last (oldest first); a file of the same name
// uploaded before is told apart by its MD5.
bool FolderHoldsTheFile(shell::App& app, const std::string& path, int folderId) {
    const std::string name = FileNameOfPath(path);
    const files::FileListPage first = ListPage(app, folderId, 0);
    std::vector<files::Entry> entries = first.files;
    if (first.pageCount > 1) {
        const files::FileListPage last = ListPage(app, folderId, first.pageCount - 1);
        entries.insert(entries.end(), last.files.begin(), last.files.end());
    }
    std::string localMd5;
    for (const files::Entry& entry : entries) {
        if (NameFromListPage(entry.name) != name) continue;
        if (localMd5.empty()) localMd5 = transfer::Md5HexOfFile(text::ToUtf8(path));
        const std::string filePage = app.fetchPageText(app.config.serviceBaseUrl +
                                                       "ym.php?pid=" + text::NumberText(entry.id));
        if (!localMd5.empty() &&
            text::ToLowerAscii(text::TextBetween(filePage, "MD5:", "<")) == localMd5)
            return true;
    }
    return false;
}

}  // namespace

bool RegistrationConfirmed(std::string_view answer) {
    return text::Contains(answer, kRegisteredMarker);
}

std::string NameFromListPage(std::string_view pageName) {
    std::string name(pageName);
    for (const auto& [reference, character] : {std::pair{"&lt;", "<"},
                                               {"&gt;", ">"},
                                               {"&quot;", "\""},
                                               {"&#39;", "'"},
                                               {"&#x27;", "'"},
                                               {"&amp;", "&"}})
        name = text::ReplaceAll(name, reference, character);
    return name;
}

bool RegisterUpload(shell::App& app, const std::string& path, int folderId) {
    std::string name = FileNameOfPath(path);
    // After a QQ sign-in the service reads the name as UTF-8, otherwise as GBK.
    if (app.session.viaQq()) name = text::ConvertCharset(name, "GBK", "UTF-8");
    const std::string url = app.config.serviceBaseUrl + "tjwj.php?wjdl=" + name +
                            "&bsm=" + app.session.accountKey() +
                            "&mlid=" + std::to_string(folderId);
    bool reached = false;
    const std::string answer = text::CutAtNul(app.sendHttpRequest(url, "GET", "", &reached));
    if (RegistrationConfirmed(answer)) return true;
    if (reached) return false;
    const bool filed = FolderHoldsTheFile(app, path, folderId);
    supportlog::Warning("upload", filed ? "no answer to the registration, but the folder lists "
                                          "the file: counted as filed"
                                        : "no answer to the registration, and the folder does "
                                          "not list the file");
    return filed;
}

}  // namespace corvale::updown
