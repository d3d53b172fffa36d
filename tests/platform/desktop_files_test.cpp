/*
 * Checks, each time inside a fresh TempFolder, how two writers behave. The atomic writer must
 * create missing parent folders, give new files mode 0600, keep an existing file's mode, replace a
 * symbolic link instead of writing through it, and leave neither a temporary nor changed content
 * when it fails. The executable writer must only create or overwrite a regular file of the
 * caller's own in the given folder. It must refuse links, folders, pipes, other users' files,
 * path-like names and linked or missing folders. Two local helpers read permission bits and count
 * folder entries, which shows whether a stray temporary is left.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/desktop/files.h"
#include "tests/platform/desktop_test_support.h"

namespace corvale::desktop {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// lstat reads a link's own mode, not its target's. Masking with 07777 drops the file-type bits, so
// results compare directly with values like 0600.
mode_t PermissionsOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// A count of 1 after a write means no temporary was left next to the target.
size_t EntriesIn(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

TEST(WriteFileAtomically, CreatesReplacesAndLeavesNoTemporary) {
    TempFolder temp;
    // Two parent levels are missing, so the write must create "deep" and "er" first.
    const fs::path file = temp / "deep" / "er" / "data.bin";
    // The length 11 also takes the literal's terminating NUL, so the content starts and ends with
    // a zero byte and contains CR LF and 0xFF.
    const std::string bytes("\0\r\nbinary\xFF", 11);
    ASSERT_TRUE(WriteFileAtomically(file, bytes));
    EXPECT_EQ(ReadBytes(file), bytes);
    EXPECT_EQ(PermissionsOf(file), 0600u);  // new files are the owner's only

    // Changing the mode to 0640 between writes shows the replacement copies the old mode instead
    // of using 0600 again.
    fs::permissions(file, static_cast<fs::perms>(0640), fs::perm_options::replace);
    ASSERT_TRUE(WriteFileAtomically(file, "second"));
    EXPECT_EQ(ReadBytes(file), "second");
    EXPECT_EQ(PermissionsOf(file), 0640u);  // an existing file keeps its mode
    EXPECT_EQ(EntriesIn(file.parent_path()), 1u);
}

TEST(WriteFileAtomically, ReplacesALinkWithoutWritingThroughIt) {
    TempFolder temp;
    WriteBytes(temp / "target", "target content");
    fs::create_symlink(temp / "target", temp / "link");
    ASSERT_TRUE(WriteFileAtomically(temp / "link", "new"));
    // The link itself is replaced by a regular file, while its target keeps its content.
    EXPECT_FALSE(fs::is_symlink(temp / "link"));
    EXPECT_EQ(ReadBytes(temp / "link"), "new");
    EXPECT_EQ(ReadBytes(temp / "target"), "target content");
}

TEST(WriteFileAtomically, FailureLeavesTheOldContent) {
    TempFolder temp;
    // A non-empty folder sits at the target name, so the write cannot put a file there and must
    // report false.
    fs::create_directory(temp / "occupied");
    WriteBytes(temp / "occupied" / "inside", "kept");
    EXPECT_FALSE(WriteFileAtomically(temp / "occupied", "bytes"));
    EXPECT_EQ(ReadBytes(temp / "occupied" / "inside"), "kept");
    // Only "occupied" remains in the temporary folder.
    EXPECT_EQ(EntriesIn(temp.path()), 1u);  // no temporary left behind
}

// A plant is what someone may have put at the name before the program is written there.
struct Plant {
    const char* name;
    // make gets the name to plant at and a file outside the folder whose content must never
    // change.
    std::function<bool(const fs::path& at, const fs::path& outside)> make;  // false: can't here
    bool written;  // whether the write goes ahead
};

TEST(WriteExecutableNoFollow, WritesOnlyAFileOfItsOwn) {
    const Plant plants[] = {
        {"nothing", [](const fs::path&, const fs::path&) { return true; }, true},
        {"an old file of ours",
         [](const fs::path& at, const fs::path&) {
             WriteBytes(at, "old program, longer than the new one");
             fs::permissions(at, static_cast<fs::perms>(0644), fs::perm_options::replace);
             return true;
         },
         true},
        {"a link to a file elsewhere",
         [](const fs::path& at, const fs::path& outside) {
             fs::create_symlink(outside, at);
             return true;
         },
         false},
        {"a dangling link",
         [](const fs::path& at, const fs::path& outside) {
             fs::create_symlink(outside.string() + ".new", at);
             return true;
         },
         false},
        {"a folder", [](const fs::path& at, const fs::path&) { return fs::create_directory(at); },
         false},
        {"a named pipe",
         [](const fs::path& at, const fs::path&) { return ::mkfifo(at.c_str(), 0600) == 0; },
         false},
        {"a file of another user",
         [](const fs::path& at, const fs::path&) {
             WriteBytes(at, "theirs");
             // Only root can hand the file to another uid, so for other users this plant returns
             // false and is skipped.
             return ::geteuid() == 0 && ::chown(at.c_str(), 65534, 65534) == 0;
         },
         false},
    };
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.name);
        TempFolder temp;
        const fs::path folder = temp / "private";
        fs::create_directory(folder);
        const fs::path outside = temp / "outside";
        WriteBytes(outside, "victim");
        const fs::path at = folder / "_8412_.exe";
        // Plants that cannot be made here are skipped, not counted as failures.
        if (!plant.make(at, outside)) {
            continue;
        }

        EXPECT_EQ(WriteExecutableNoFollow(folder, "_8412_.exe", "program"), plant.written);
        EXPECT_EQ(ReadBytes(outside), "victim");
        EXPECT_FALSE(fs::exists(outside.string() + ".new"));
        if (plant.written) {
            EXPECT_EQ(ReadBytes(at), "program");
            // The new program gets 0700 even over an old 0644 file, so this writer resets the mode
            // rather than keeping it.
            EXPECT_EQ(PermissionsOf(at), 0700u);
        } else if (fs::is_regular_file(fs::symlink_status(at))) {
            EXPECT_EQ(ReadBytes(at), "theirs");
        }
    }
}

TEST(WriteExecutableNoFollow, RefusesOddNamesAndALinkedFolder) {
    TempFolder temp;
    fs::create_directory(temp / "real");
    fs::create_directory_symlink(temp / "real", temp / "linked");
    // Empty, "." and ".." are refused, and so is any name containing a slash.
    for (const char* name : {"", ".", "..", "a/b", "../escape"}) {
        EXPECT_FALSE(WriteExecutableNoFollow(temp / "real", name, "x")) << name;
    }
    // A folder reached through a directory link is refused even though its real path is accepted,
    // and so is a missing folder.
    EXPECT_FALSE(WriteExecutableNoFollow(temp / "linked", "prog", "x"));
    EXPECT_FALSE(WriteExecutableNoFollow(temp / "missing", "prog", "x"));
    EXPECT_EQ(EntriesIn(temp / "real"), 0u);
    // Nothing is created in "real", and "../escape" creates nothing one level up.
    EXPECT_FALSE(fs::exists(temp / "escape"));
}

}  // namespace
}  // namespace corvale::desktop
