/*
 * Finds the user's folders as the XDG conventions describe: a path named in the environment wins,
 * then for Documents and Desktop the matching line of user-dirs.dirs, then a fixed name under the
 * home folder. Only absolute values are taken from the environment or the file. PrivateTempFolder
 * also creates a temporary folder for the current user and returns it only once it is confirmed to
 * be a real folder, owned by that user, with mode 0700.
 */
#include "platform/desktop/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace corvale::desktop {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An empty or relative value counts as unset, so a value such as HOME=. never makes folders
    // relative to the working directory.
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return std::string(value);
}

fs::path UserDirsFile() {
    if (auto configHome = AbsoluteFromEnvironment("XDG_CONFIG_HOME")) {
        return fs::path(*configHome) / "user-dirs.dirs";
    }
    return HomeFolder() / ".config" / "user-dirs.dirs";
}

// Reads the value of one line `NAME="value"` of user-dirs.dirs. The file is a shell fragment
// that xdg-user-dirs writes in a fixed form: the value is double-quoted, backslash escapes a
// character, and it is either "$HOME" followed by nothing or "/...", or an absolute path.
std::optional<fs::path> ParseUserDirsLine(std::string_view line, std::string_view name) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        line.remove_prefix(1);
    }
    if (!line.starts_with(name)) {
        return std::nullopt;
    }
    line.remove_prefix(name.size());
    if (!line.starts_with("=\"")) {
        return std::nullopt;
    }
    line.remove_prefix(2);
    std::string value;
    bool closed = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            value += line[++i];
        } else if (line[i] == '"') {
            closed = true;
            break;
        } else {
            value += line[i];
        }
    }
    if (!closed) {
        return std::nullopt;
    }
    // Example: "$HOME/Docs" gives rest "Docs" and so the home folder joined with "Docs". "$HOME"
    // alone gives the home folder. "$HOMEX" fails this check, does not start with "/" and yields
    // nothing.
    if (value.starts_with("$HOME") && (value.size() == 5 || value[5] == '/')) {
        std::string rest = value.substr(5);
        while (rest.starts_with('/')) {
            rest.erase(0, 1);
        }
        return rest.empty() ? HomeFolder() : HomeFolder() / rest;
    }
    if (value.starts_with('/')) {
        return fs::path(value);
    }
    return std::nullopt;
}

std::optional<fs::path> UserDirsSetting(std::string_view name) {
    std::ifstream file(UserDirsFile(), std::ios::binary);
    std::optional<fs::path> found;
    std::string line;
    while (std::getline(file, line)) {
        if (auto value = ParseUserDirsLine(line, name)) {
            found = value;  // as in the shell, the last assignment wins
        }
    }
    return found;
}

fs::path SpecialFolder(const char* variable, const char* fallbackName) {
    if (auto fromEnvironment = AbsoluteFromEnvironment(variable)) {
        return fs::path(*fromEnvironment);
    }
    // The variable's name is also the key in user-dirs.dirs, which assigns the same XDG_..._DIR
    // names.
    if (auto fromUserDirs = UserDirsSetting(variable)) {
        return *fromUserDirs;
    }
    return HomeFolder() / fallbackName;
}

bool IsPrivateFolder(const fs::path& folder) {
    struct stat status {};
    // lstat is used so that a link to a folder is not accepted. The bits must be exactly 0700,
    // with no set-id or sticky bit.
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 07777) == 0700;
}

}  // namespace

fs::path HomeFolder() {
    if (auto home = AbsoluteFromEnvironment("HOME")) {
        return fs::path(*home);
    }
    // Reached when HOME is unset or not absolute. An unknown user or a null home entry ends at
    // "/".
    if (const passwd* entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_dir != nullptr) {
        return fs::path(entry->pw_dir);
    }
    return fs::path("/");
}

fs::path DocumentsFolder() { return SpecialFolder("XDG_DOCUMENTS_DIR", "Documents"); }

fs::path DesktopFolder() { return SpecialFolder("XDG_DESKTOP_DIR", "Desktop"); }

fs::path StateFolder() {
    if (auto stateHome = AbsoluteFromEnvironment("XDG_STATE_HOME")) {
        return fs::path(*stateHome) / "corvale";
    }
    return HomeFolder() / ".local" / "state" / "corvale";
}

fs::path PrivateTempFolder() {
    fs::path base = "/tmp";
    if (auto tmpdir = AbsoluteFromEnvironment("TMPDIR")) {
        std::error_code error;
        if (fs::is_directory(*tmpdir, error)) {
            base = *tmpdir;
        }
    }
    const std::string name = "corvale-" + std::to_string(::geteuid());
    const fs::path preferred = base / name;
    // When the folder already exists, mkdir fails, and the check below decides whether it may be
    // used.
    if (::mkdir(preferred.c_str(), 0700) == 0) {
        ::chmod(preferred.c_str(), 0700);  // the umask may have taken bits away
    }
    if (IsPrivateFolder(preferred)) {
        return preferred;
    }
    // If the name is held by another user or has the wrong bits, the code falls back to a fresh
    // folder with a random suffix. An empty path means neither folder could be had.
    std::string pattern = (base / (name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    ::chmod(pattern.c_str(), 0700);
    return IsPrivateFolder(pattern) ? fs::path(pattern) : fs::path();
}

}  // namespace corvale::desktop
