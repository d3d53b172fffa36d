/*
 * Tests the desktop process helpers: splitting one command line into words, starting a program
 * apart from the test, and handing a target to the opener found on PATH. In each start test a
 * shell script writes its findings to a temporary name and then renames it into place, so
 * AwaitFile sees either nothing or the whole report. StartDetached is checked in both of its
 * forms: an argument vector passed word for word, and a single command line that is split first.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/desktop/process.h"
#include "tests/platform/desktop_test_support.h"

namespace corvale::desktop {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::WriteBytes;

// Waits (at most 20 s) for a file that a started program writes and renames into place.
std::string AwaitFile(const fs::path& file) {
    // On timeout it still reads the file, so a program that never ran yields an empty string and
    // the comparison fails rather than the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ReadBytes(file);
}

TEST(SplitCommandLine, WordsQuotesAndBackslashes) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // Quotes join text into one word without ending it, so pre"fix mid"dle gives "prefix middle".
    // A quote pair alone gives an empty word. A backslash before a quote gives a literal quote,
    // but backslashes elsewhere, as in C:\dir\file, stay as they are. $, ; and * are never
    // expanded, and an unclosed quote runs to the end of the line.
    const Case cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"/tmp/corvale-0/_8412_.exe", {"/tmp/corvale-0/_8412_.exe"}},
        {" a  b\tc ", {"a", "b", "c"}},
        {"\"/tmp/with space/p\" x", {"/tmp/with space/p", "x"}},
        {"pre\"fix mid\"dle", {"prefix middle"}},
        {"\"\" x", {"", "x"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"C:\\dir\\file $HOME;*", {"C:\\dir\\file", "$HOME;*"}},
        {"\"unclosed quote", {"unclosed quote"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
    }
}

TEST(StartDetached, RunsTheProgramApartWithItsArgumentsIntact) {
    TempFolder temp;
    const fs::path report = temp / "report";
    // This descriptor stays open across the start, so the script's /proc check shows whether
    // StartDetached shuts inherited descriptors itself.
    int leaked = ::open("/dev/null", O_RDONLY);  // no close-on-exec: must still not leak
    ASSERT_GE(leaked, 0);
    // The script takes the report path as $1 and prints the remaining arguments one per line. It
    // then prints field 6 of its /proc stat, which is its session id, the target of its stdin, and
    // "leaked" if the inherited descriptor is still open.
    const std::string script =
        "out=$1; shift; {"
        " printf '%s\\n' \"$@\";"
        " echo \"session=$(cut -d' ' -f6 /proc/$$/stat)\";"
        " echo \"stdin=$(readlink /proc/$$/fd/0)\";"
        " if [ -e /proc/$$/fd/" +
        std::to_string(leaked) +
        " ]; then echo leaked; fi;"
        " } > \"$out.tmp\"; mv \"$out.tmp\" \"$out\"";
    // The first "sh" is argv[0] of /bin/sh and the second becomes $0 of the script. The words
    // after the report path hold spaces, $HOME, both quote kinds, an empty word and shell
    // metacharacters, and each must arrive unchanged.
    const std::vector<std::string> arguments = {"sh",  "-c",    script,      "sh", report.string(),
                                                "a b", "$HOME", "'q' \"d\"", "",   "*;`x`"};

    ASSERT_TRUE(StartDetached("/bin/sh", arguments));
    ::close(leaked);

    // Not our child: nothing is left to reap.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    // The empty argument shows up as a blank line between the quoted word and "*;`x`".
    const std::string expected = "a b\n$HOME\n'q' \"d\"\n\n*;`x`\nsession=";
    const std::string got = AwaitFile(report);
    ASSERT_TRUE(got.starts_with(expected)) << got;
    const std::string rest = got.substr(expected.size());
    // The digits after "session=" parse as the child's session id, which must differ from this
    // test's own session.
    EXPECT_NE(std::stol(rest), static_cast<long>(::getsid(0)));
    EXPECT_NE(rest.find("\nstdin=/dev/null\n"), std::string::npos) << got;
    EXPECT_EQ(rest.find("leaked"), std::string::npos) << got;
}

TEST(StartDetached, CommandLineFormAndFailures) {
    TempFolder temp;
    const fs::path program = temp / "prog dir" / "prog";
    WriteBytes(program,
               "#!/bin/sh\nPATH=/usr/bin:/bin\n"
               "printf '%s|' \"$0\" \"$@\" > \"$(dirname \"$0\")/out.tmp\"\n"
               "mv \"$(dirname \"$0\")/out.tmp\" \"$(dirname \"$0\")/out\"\n");
    fs::permissions(program, fs::perms::owner_all, fs::perm_options::replace);

    // The quoted path holds a space yet stays one word, and the script's $0 is that path.
    ASSERT_TRUE(StartDetached(program, "\"" + program.string() + "\" one \"two words\""));
    // The script prints $0 and each argument followed by "|", so "two words" arriving as one
    // argument gives "|two words|".
    EXPECT_EQ(AwaitFile(temp / "prog dir" / "out"), program.string() + "|one|two words|");

    // Each of these failures is reported as a false return: a missing file, a file without execute
    // permission, and a folder.
    EXPECT_FALSE(StartDetached(temp / "missing", std::vector<std::string>{}));
    fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    EXPECT_FALSE(StartDetached(program, std::vector<std::string>{}));      // not executable
    EXPECT_FALSE(StartDetached(temp.path(), std::vector<std::string>{}));  // a folder
}

TEST(OpenWithDesktop, HandsTheTargetToTheOpenerOnPath) {
    TempFolder temp;
    const fs::path opener = temp / "bin" / "xdg-open";
    const fs::path out = temp / "opened";
    WriteBytes(opener, "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s' \"$1\" > '" + out.string() +
                           ".tmp'\nmv '" + out.string() + ".tmp' '" + out.string() + "'\n");
    fs::permissions(opener, fs::perms::owner_all, fs::perm_options::replace);

    {
        // The first PATH entry does not exist and an empty entry follows it. The opener is found
        // only in the last entry, so the search must keep going past both.
        ScopedEnv path("PATH", (temp / "nowhere").string() + "::" + (temp / "bin").string());
        // The &, space, ; and $(id) must reach the opener as one unexpanded argument.
        const std::string target = "http://127.0.0.1/ym.php?pid=1&x=a b;$(id)";
        ASSERT_TRUE(OpenWithDesktop(target));
        EXPECT_EQ(AwaitFile(out), target);
    }
    // With no opener anywhere on PATH, OpenWithDesktop returns false.
    ScopedEnv path("PATH", (temp / "nowhere").string());
    EXPECT_FALSE(OpenWithDesktop("http://127.0.0.1/"));
}

}  // namespace
}  // namespace corvale::desktop
