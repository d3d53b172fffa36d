#include "updown/companion_launch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "controls/names.h"
#include "platform/desktop/files.h"
#include "platform/desktop/process.h"
#include "shell/app.h"
#include "shell/companion_mark.h"
#include "text/charset.h"
#include "updown/companion_image.h"

namespace corvale::updown {

namespace main_window = controls::main_window;
namespace fs = std::filesystem;

namespace {

std::string CompanionFileName(int fileId) { return "_" + std::to_string(fileId) + "_.exe"; }

// "_" + a file id (decimal, possibly negative) + "_.exe", as CompanionFileName makes them.
bool HasCompanionName(std::string_view name) {
    constexpr std::string_view kEnd = "_.exe";
    if (name.size() <= 1 + kEnd.size() || name.front() != '_' || !name.ends_with(kEnd))
        return false;
    std::string_view id = name.substr(1, name.size() - 1 - kEnd.size());
    if (id.starts_with('-')) id.remove_prefix(1);
    return !id.empty() && id.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether the file holds a companion program: an executable that carries the companion's mark.
bool HoldsCompanionProgram(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(4, '\0');
    if (!in.read(head.data(), head.size()) || head !=
                                                  "\x7f"
                                                  "ELF")
        return false;
    const std::string_view mark = shell::kCompanionMark;
    // Read in blocks; the tail of each block may hold the start of a mark that the next ends.
    std::string seen;
    std::string block(1 << 16, '\0');
    while (in.read(block.data(), block.size()) || in.gcount() > 0) {
        seen.append(block, 0, static_cast<size_t>(in.gcount()));
        if (seen.find(mark) != std::string::npos) return true;
        seen.erase(0, seen.size() - std::min(seen.size(), mark.size() - 1));
    }
    return false;
}

// A copy left by an earlier download: our name, a regular file of this user (never a link or
// what someone else put there), holding a companion program, and run by no process now.
bool IsOldCompanionCopy(const fs::directory_entry& entry) {
    struct stat status {};
    if (!HasCompanionName(entry.path().filename().string()) ||
        ::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid()) {
        return false;
    }
    return HoldsCompanionProgram(entry.path()) && !desktop::IsRunningProgram(entry.path());
}

void RemoveOldCompanionCopies(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code removeError;
        if (IsOldCompanionCopy(*it) && !fs::remove(it->path(), removeError)) {
            std::fprintf(stderr, "corvale: could not remove the old companion copy %s\n",
                         it->path().c_str());
        }
    }
}

}  // namespace

void LaunchCompanionDownloader(shell::App& app) {
    const int fileId = app.ui.selectedData(main_window::kWindow, main_window::kFileList);
    const std::string name = CompanionFileName(fileId);
    RemoveOldCompanionCopies(app.folders.temp);
    if (!desktop::WriteExecutableNoFollow(app.folders.temp, name, CompanionImage())) {
        std::fprintf(stderr, "corvale: could not write the companion program %s\n",
                     (app.folders.temp / name).c_str());
        return;
    }
    bool ok = false;
    const std::string path = text::FromUtf8((app.folders.temp / name).string(), &ok);
    if (!ok) {
        std::fprintf(stderr,
                     "corvale: the temporary folder has no GBK name; companion not started\n");
        return;
    }
    app.ui.spawn(path, path);
}

}  // namespace corvale::updown
