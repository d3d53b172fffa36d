/*
 * Checks how the desktop folder helpers resolve paths from environment variables and from
 * user-dirs.dirs, with HOME and the XDG variables set or unset through ScopedEnv for each case.
 * The documents and desktop folders come first from an absolute, non-empty variable, then from the
 * last quoted setting in user-dirs.dirs under the config home, which defaults to ~/.config.
 * Failing both, they fall back to a fixed name under HOME. StateFolder appends corvale to an
 * absolute XDG_STATE_HOME or to ~/.local/state. PrivateTempFolder must create and reuse a 0700
 * folder under TMPDIR named after the effective uid. When something else sits at that name, it
 * must pick a suffixed sibling and leave the thing at that name untouched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/desktop/folders.h"
#include "tests/platform/desktop_test_support.h"

namespace corvale::desktop {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::WriteBytes;

// A std::nullopt field means the variable is unset or the file is not written.
struct FolderCase {
    const char* name;
    std::optional<std::string> documentsVariable;  // XDG_DOCUMENTS_DIR
    std::optional<std::string> userDirs;           // content of user-dirs.dirs
    std::string expected;                          // "~" stands for $HOME
};

TEST(SpecialFolders, DocumentsFromEnvironmentThenUserDirsThenHome) {
    // Across these cases, lines starting with # are skipped and leading spaces before a key are
    // allowed. $HOME is expanded only when followed by / or the closing quote, and a backslash
    // escapes a quote. Unquoted settings, relative settings and longer key names all fall back to
    // ~/Documents.
    const FolderCase cases[] = {
        {"variable wins", "/srv/papers", "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n", "/srv/papers"},
        {"relative variable ignored", "papers", "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n", "~/文档"},
        {"empty variable ignored", "", std::nullopt, "~/Documents"},
        {"user-dirs under home", std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n", "~/文档"},
        {"user-dirs absolute", std::nullopt, "XDG_DOCUMENTS_DIR=\"/data/docs\"\n", "/data/docs"},
        {"home itself", std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME\"\n", "~"},
        {"escaped quote", std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/my \\\"docs\\\"\"\n",
         "~/my \"docs\""},
        {"comments, other keys, last line wins", std::nullopt,
         "# XDG_DOCUMENTS_DIR=\"/commented\"\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/old\"\n  XDG_DOCUMENTS_DIR=\"$HOME/new\"\n",
         "~/new"},
        {"relative setting ignored", std::nullopt, "XDG_DOCUMENTS_DIR=\"docs\"\n", "~/Documents"},
        {"not $HOME but a longer name", std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOMEDIR/x\"\n",
         "~/Documents"},
        {"unquoted setting ignored", std::nullopt, "XDG_DOCUMENTS_DIR=$HOME/x\n", "~/Documents"},
        {"longer variable name", std::nullopt, "XDG_DOCUMENTS_DIRS=\"/x\"\n", "~/Documents"},
        {"no user-dirs file", std::nullopt, std::nullopt, "~/Documents"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const fs::path home = temp / "home";
        ScopedEnv homeVariable("HOME", home.string());
        ScopedEnv configHome("XDG_CONFIG_HOME", (temp / "config").string());
        ScopedEnv documents("XDG_DOCUMENTS_DIR", c.documentsVariable);
        if (c.userDirs) {
            WriteBytes(temp / "config" / "user-dirs.dirs", *c.userDirs);
        }
        std::string expected = c.expected;
        // For example, "~/文档" becomes <temp>/home/文档. This home folder is never created, so the
        // lookup only builds paths as text and does not check that they exist.
        if (expected.starts_with('~')) {
            expected = home.string() + expected.substr(1);
        }
        EXPECT_EQ(DocumentsFolder(), fs::path(expected));
    }
}

TEST(SpecialFolders, DesktopAndDefaultConfigHome) {
    TempFolder temp;
    const fs::path home = temp / "home";
    ScopedEnv homeVariable("HOME", home.string());
    // With XDG_CONFIG_HOME unset, user-dirs.dirs is looked for under home/.config.
    ScopedEnv configHome("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv documents("XDG_DOCUMENTS_DIR", std::nullopt);
    ScopedEnv desktop("XDG_DESKTOP_DIR", std::nullopt);

    // No user-dirs.dirs exists yet, so the desktop folder falls back to home/Desktop.
    EXPECT_EQ(DesktopFolder(), home / "Desktop");

    WriteBytes(home / ".config" / "user-dirs.dirs",
               "XDG_DESKTOP_DIR=\"$HOME/桌面\"\nXDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
    EXPECT_EQ(DesktopFolder(), home / "桌面");
    EXPECT_EQ(DocumentsFolder(), home / "文档");

    // This is declared after the earlier checks, so the variable overrides the file's setting only
    // from here on.
    ScopedEnv desktopSet("XDG_DESKTOP_DIR", "/run/desk");
    EXPECT_EQ(DesktopFolder(), fs::path("/run/desk"));
}

TEST(SpecialFolders, StateFolderFromAbsoluteXdgStateHomeElseHome) {
    const struct {
        std::optional<std::string> stateHome;
        const char* expected;
    } cases[] = {
        {std::nullopt, "/home/m/.local/state/corvale"},
        {"", "/home/m/.local/state/corvale"},
        {"relative/state", "/home/m/.local/state/corvale"},  // the XDG rule: absolute paths only
        {"/var/lib/m", "/var/lib/m/corvale"},
    };
    ScopedEnv home("HOME", "/home/m");
    for (const auto& c : cases) {
        ScopedEnv stateHome("XDG_STATE_HOME", c.stateHome);
        EXPECT_EQ(StateFolder(), fs::path(c.expected)) << c.stateHome.value_or("(unset)");
    }
}

// The full mode is returned, type bits included, so callers can test S_ISDIR as well as the
// permission bits.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

TEST(PrivateTempFolder, CreatedPrivateAndReused) {
    TempFolder temp;
    ScopedEnv tmpdir("TMPDIR", temp.path().string());
    const fs::path expected = temp / ("corvale-" + std::to_string(::geteuid()));

    ::umask(022);
    EXPECT_EQ(PrivateTempFolder(), expected);
    EXPECT_TRUE(S_ISDIR(ModeOf(expected)));
    EXPECT_EQ(ModeOf(expected) & 07777, 0700u);
    // The second call finds the folder it made before and returns the same path.
    EXPECT_EQ(PrivateTempFolder(), expected);
}

// Whatever is planted at the preferred name is left alone and not used.
TEST(PrivateTempFolder, RefusesWhatIsPlantedAtItsName) {
    // This Plant has no expected outcome, because every plant here must be refused.
    struct Plant {
        const char* name;
        std::function<bool(const fs::path& at, const fs::path& elsewhere)> make;
    };
    const Plant plants[] = {
        {"symbolic link to a private folder of ours",
         [](const fs::path& at, const fs::path& elsewhere) {
             fs::create_directory(elsewhere);
             fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
             // The link's target is private and owned by us, yet the link is still refused, so the
             // check looks at the name itself rather than where it leads.
             fs::create_directory_symlink(elsewhere, at);
             return true;
         }},
        {"folder open to others",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             fs::permissions(at, fs::perms::all, fs::perm_options::replace);
             return true;
         }},
        {"folder readable by others",
         [](const fs::path& at, const fs::path&) {
             fs::create_directory(at);
             // Group read and execute alone, without write, is already enough to refuse the
             // folder.
             fs::permissions(at, static_cast<fs::perms>(0750), fs::perm_options::replace);
             return true;
         }},
        {"regular file",
         [](const fs::path& at, const fs::path&) {
             WriteBytes(at, "x");
             return true;
         }},
        {"folder of another user",
         [](const fs::path& at, const fs::path&) {
             if (::geteuid() != 0) {
                 return false;  // only root can give a folder away
             }
             fs::create_directory(at);
             fs::permissions(at, fs::perms::owner_all, fs::perm_options::replace);
             return ::chown(at.c_str(), 65534, 65534) == 0;
         }},
    };
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.name);
        TempFolder temp;
        ScopedEnv tmpdir("TMPDIR", temp.path().string());
        const fs::path preferred = temp / ("corvale-" + std::to_string(::geteuid()));
        // Plants that need root are skipped for other users.
        if (!plant.make(preferred, temp / "elsewhere")) {
            continue;
        }
        const mode_t plantedMode = ModeOf(preferred);

        const fs::path chosen = PrivateTempFolder();
        ASSERT_FALSE(chosen.empty());
        EXPECT_NE(chosen, preferred);
        EXPECT_EQ(chosen.parent_path(), temp.path());
        // The fallback is a sibling in the same TMPDIR whose name starts with the preferred name
        // followed by "-".
        EXPECT_TRUE(chosen.filename().string().starts_with(preferred.filename().string() + "-"));
        EXPECT_TRUE(S_ISDIR(ModeOf(chosen)));
        EXPECT_EQ(ModeOf(chosen) & 07777, 0700u);
        EXPECT_EQ(ModeOf(preferred), plantedMode);  // left as it was
    }
}

}  // namespace
}  // namespace corvale::desktop
