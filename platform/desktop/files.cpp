/*
 * Writes files on POSIX so that no failure leaves a half-written result under the final name.
 * WriteFileAtomically builds the content in a hidden temporary file beside the target, syncs it
 * and renames it over the target. WriteExecutableNoFollow works through a descriptor of the folder
 * and never follows a symbolic link. Both pass the bytes through WriteAll and return false when
 * any step fails, after removing what they created.
 */
#include "platform/desktop/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace corvale::desktop {
namespace {

namespace fs = std::filesystem;

// A write may take fewer bytes than offered or be interrupted by a signal, so the loop resumes
// after the bytes taken and retries on EINTR; true means every byte reached the descriptor.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Makes a finished rename durable; a failure here loses nothing already written, so it is
// not reported.
void SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

bool WriteFileAtomically(const fs::path& file, std::string_view bytes) {
    if (file.filename().empty()) {
        return false;
    }
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::error_code ignored;
    fs::create_directories(folder, ignored);  // if this fails, creating the temporary fails too

    // The temporary file sits in the target's own folder so the rename stays on one file system
    // and is atomic: for "a/b.txt" it is "a/.b.txt.XXXXXX", and mkostemp replaces the X's.
    std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) {
        return false;
    }
    struct stat existing {};
    bool ok = true;
    // lstat, not stat: when the path is a symbolic link, the bits of its target are not copied,
    // and the rename replaces the link itself.
    if (::lstat(file.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    }
    // The data is flushed before the rename, so the file's name never points at content that is
    // still only in memory.
    ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), file.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

bool WriteExecutableNoFollow(const fs::path& folder, std::string_view name,
                             std::string_view bytes) {
    if (!IsPlainFileName(name)) {
        return false;
    }
    const std::string fileName(name);
    // O_NOFOLLOW refuses a folder that is a link, and every later step goes through folderFd, so
    // the folder cannot be swapped for another between the steps.
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) {
        return false;
    }
    bool ok = true;
    struct stat planted {};
    if (::fstatat(folderFd, fileName.c_str(), &planted, AT_SYMLINK_NOFOLLOW) == 0) {
        // Only a regular file of our own may be replaced; anything else is left where it is.
        ok = S_ISREG(planted.st_mode) && planted.st_uid == ::geteuid() &&
             ::unlinkat(folderFd, fileName.c_str(), 0) == 0;
    }
    int fd = -1;
    if (ok) {
        // O_EXCL also refuses a link or file planted after the check above.
        fd = ::openat(folderFd, fileName.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
        ok = fd >= 0;
    }
    if (ok) {
        // The mode given to openat passes through the umask; fchmod sets exactly 0700.
        ok = ::fchmod(fd, 0700) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
        ok = (::close(fd) == 0) && ok;
        if (!ok) {
            ::unlinkat(folderFd, fileName.c_str(), 0);
        }
    }
    ::close(folderFd);
    return ok;
}

}  // namespace corvale::desktop
