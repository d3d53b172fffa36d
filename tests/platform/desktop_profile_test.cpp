/*
 * Tests the INI-style profile reader and writer on byte-exact files. The reader tests cover how
 * sections and keys are matched, how values are trimmed and unquoted, the three line-end styles,
 * the size limit, special files, and stopping at the key's line. The writer tests check that a
 * write changes one line or appends lines, and that other bytes stay put. Reader and writer share
 * one rule: any value written must read back unchanged, and a name or value that no line could
 * hold is refused with the file left as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/desktop/profile.h"
#include "tests/platform/desktop_test_support.h"

namespace corvale::desktop {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// "存储" in GBK, and two GBK characters whose second bytes are "A" and "a".
const std::string kStore = "\xB4\xE6\xB4\xA2";
// Case folding must not touch the second byte of a double-byte character, so kTrailLower has to
// miss the line written under kTrailUpper.
const std::string kTrailUpper = "\x81\x41";
const std::string kTrailLower = "\x81\x61";

TEST(ProfileRead, FindsValuesAsThePlatformDoes) {
    TempFolder temp;
    const fs::path file = temp / "read.ini";
    // The file mixes CRLF, LF-only and CR-only line ends. It also has a key before any section, a
    // second section whose name differs only in case, and a last line with no end.
    WriteBytes(file,
               "orphan=before any section\r\n"
               "[Main]\r\n"
               "  Name  =  padded value  \r\n"
               "quoted=\"  kept blanks \"\r\n"
               "single='x'\r\n"
               "mixed=\"x'\r\n"
               "equation=a=b\r\n"
               "empty=\r\n"
               "dup=first\r\n"
               "dup=second\r\n" +
                   kStore + "=gbk key\r\n" + kTrailUpper + "=upper trail\r\n" +
                   "[main]\r\n"
                   "later=in a second section of the same name\r\n"
                   "[Unix]\n"
                   "lf=only LF\n"
                   "[Mac]\r"
                   "cr=only CR\r"
                   "last=no line end");
    struct Case {
        std::string section;
        std::string key;
        std::string expected;
    };
    // Names match without regard to case but are not trimmed on lookup, so " Main " misses. Values
    // are trimmed, and then one matching pair of quotes is removed, so "mixed" keeps both of its
    // quote marks. The first '=' splits key from value, and the first of two duplicate keys wins.
    // Only the first [Main] is searched, so "later" is not found.
    const Case cases[] = {
        {"Main", "Name", "padded value"},
        {"MAIN", "name", "padded value"},
        {" Main ", "Name", "<default>"},
        {"Main", "quoted", "  kept blanks "},
        {"Main", "single", "x"},
        {"Main", "mixed", "\"x'"},
        {"Main", "equation", "a=b"},
        {"Main", "empty", ""},
        {"Main", "dup", "first"},
        {"Main", kStore, "gbk key"},
        {"Main", kTrailUpper, "upper trail"},
        {"Main", kTrailLower, "<default>"},
        {"Main", "later", "<default>"},
        {"Main", "orphan", "<default>"},
        {"Unix", "lf", "only LF"},
        {"Mac", "cr", "only CR"},
        {"Mac", "last", "no line end"},
        {"Absent", "Name", "<default>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section + "/" + c.key);
        EXPECT_EQ(ReadProfileString(file, c.section, c.key, "<default>"), c.expected);
    }
    EXPECT_EQ(ReadProfileString(temp / "missing.ini", "Main", "Name", "<default>"), "<default>");
    // The size counts a terminating zero, so 7 bytes hold the six characters of "padded".
    EXPECT_EQ(ReadProfileString(file, "Main", "Name", "", 7), "padded");
}

TEST(ProfileRead, ValueEndsAtZeroByteAndBufferHoldsTenThousandBytes) {
    TempFolder temp;
    const fs::path file = temp / "limits.ini";
    const std::string longValue(12000, 'v');
    // The explicit length 22 keeps the embedded zero byte inside the literal: 5 + 7 + 1 + 2 + 2 +
    // 5.
    WriteBytes(file, std::string("[s]\r\nzero=ab\0cd\r\nlong=", 22) + longValue + "\r\n");
    EXPECT_EQ(ReadProfileString(file, "s", "zero"), "ab");
    // The default buffer gives 10239 characters plus the terminator, so a 12000-byte value is cut
    // to that length.
    EXPECT_EQ(ReadProfileString(file, "s", "long"), std::string(10239, 'v'));
}

// Only a regular file is read or replaced: a FIFO would hang the reader, /dev/zero would grow it
// without end. Special files read as missing and are never written; a regular file is read no
// further than the key's line, so a vast one behind the key costs nothing.
TEST(ProfileRead, SpecialFilesAreNotReadAndAFileOnlyUpToTheKey) {
    TempFolder temp;
    const fs::path fifo = temp / "fifo.ini";
    // A FIFO, a link to /dev/zero and a folder each act as a missing file when read, and each
    // write to them is refused.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zeros = temp / "zeros.ini";
    fs::create_symlink("/dev/zero", zeros);
    const fs::path folder = temp / "folder.ini";
    fs::create_directory(folder);
    for (const fs::path& special : {fifo, zeros, folder}) {
        SCOPED_TRACE(special.filename().string());
        EXPECT_EQ(ReadProfileString(special, "S", "k", "<default>"), "<default>");
        EXPECT_FALSE(WriteProfileString(special, "S", "k", "v"));
    }
    // The refused writes left both special files in place and unchanged in kind.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(zeros));

    const fs::path vast = temp / "vast.ini";
    WriteBytes(vast, "[S]\r\nk=first\r\n");
    fs::resize_file(vast, 1ULL << 36);  // sparse: 64 GiB of zero bytes after the key
    // Case-insensitive lookup returns as soon as the key's line is read, without touching the
    // sparse zeros that follow it.
    EXPECT_EQ(ReadProfileString(vast, "s", "K", "<default>"), "first");
    const fs::path link = temp / "link.ini";
    fs::create_symlink(vast, link);
    // A symlink to a regular file is followed and read like the file itself.
    EXPECT_EQ(ReadProfileString(link, "S", "k", "<default>"), "first");
}

// Each write changes one line or adds lines, and leaves every other byte where it was.
TEST(ProfileWrite, KeepsEverythingElseInTheFile) {
    // The original holds a comment, CRLF and LF sections, blank lines, and a final line with no
    // line end.
    const std::string original =
        "; comment\r\n"
        "[First]\r\n"
        "a=1\r\n"
        "b = 2\r\n"
        "\r\n"
        "[Second]\n"
        "c=3\n"
        "\n"
        "[Third]\r\n"
        "d=4";
    struct Case {
        const char* name;
        std::string section;
        std::string key;
        std::string value;
        std::string expected;
    };
    // A replacement keeps the line's own ending but writes the key as passed, so "b = 2" becomes
    // "B=two". A new key goes after the section's last key line and before the blank line. In an
    // unfinished last section, CRLF is added both before and after the new line. A new section is
    // appended at the end.
    const Case cases[] = {
        {"replace in place", "first", "B", "two",
         "; comment\r\n[First]\r\na=1\r\nB=two\r\n\r\n[Second]\nc=3\n\n[Third]\r\nd=4"},
        {"replace a LF line", "Second", "c", "",
         "; comment\r\n[First]\r\na=1\r\nb = 2\r\n\r\n[Second]\nc=\n\n[Third]\r\nd=4"},
        {"new key after the section's last line", "First", "e", "5",
         "; comment\r\n[First]\r\na=1\r\nb = 2\r\ne=5\r\n\r\n[Second]\nc=3\n\n[Third]\r\nd=4"},
        {"new key in the last, unfinished section", "Third", "f", "6",
         "; comment\r\n[First]\r\na=1\r\nb = 2\r\n\r\n[Second]\nc=3\n\n[Third]\r\nd=4\r\nf=6\r\n"},
        {"new section", "Fourth", "g", "7",
         "; comment\r\n[First]\r\na=1\r\nb = 2\r\n\r\n[Second]\nc=3\n\n[Third]\r\nd=4\r\n"
         "[Fourth]\r\ng=7\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, so every write starts from the same original bytes.
        TempFolder temp;
        const fs::path file = temp / "keep.ini";
        WriteBytes(file, original);
        ASSERT_TRUE(WriteProfileString(file, c.section, c.key, c.value));
        EXPECT_EQ(ReadBytes(file), c.expected);
    }
}

TEST(ProfileWrite, NewFileInMissingFolder) {
    TempFolder temp;
    const fs::path file = temp / "a" / "b" / "new.ini";
    ASSERT_TRUE(WriteProfileString(file, "S", "k", "v"));
    // Missing parent folders are created, and the new file uses CRLF line ends.
    EXPECT_EQ(ReadBytes(file), "[S]\r\nk=v\r\n");
}

// Values that reading would trim or unquote are written so that they come back unchanged.
TEST(ProfileWrite, AwkwardValuesReadBackUnchanged) {
    // Each value is one that reading would otherwise trim, unquote or split. The last one is the
    // longest that the default read buffer can return.
    const std::string values[] = {
        "",
        " lead",
        "trail ",
        "\tboth\t",
        "\"quoted\"",
        "'single'",
        "\"",
        "'a\"",
        "a=b",
        "[x]",
        std::string(10239, 'q'),
    };
    TempFolder temp;
    const fs::path file = temp / "values.ini";
    for (const std::string& value : values) {
        SCOPED_TRACE(value.substr(0, 20));
        // Every case writes to the same file, so each write replaces the value left by the one
        // before.
        ASSERT_TRUE(WriteProfileString(file, "S", "k", value));
        EXPECT_EQ(ReadProfileString(file, "S", "k", "<default>"), value);
    }
}

TEST(ProfileWrite, RefusesWhatNoLineCanHold) {
    struct Case {
        std::string section;
        std::string key;
        std::string value;
    };
    // Refused are line breaks and zero bytes in any part, '=' in a key, ']' in a section, empty
    // names, and names with leading or trailing blanks or a leading '['.
    const Case cases[] = {
        {"S", "k", "line\r\nbreak"},
        {"S", "k", "lf\n[Evil]"},
        {"S", "k", "cr\r"},
        {"S", "k", std::string("zero\0byte", 9)},
        {"S", "k=x", "v"},
        {"S]", "k", "v"},
        {"", "k", "v"},
        {"S", "", "v"},
        {"S", " k", "v"},
        {"S\n", "k", "v"},
        // Names reading would never find again.
        {" S", "k", "v"},
        {"S\t", "k", "v"},
        {"S", "[k", "v"},
    };
    TempFolder temp;
    const fs::path file = temp / "refuse.ini";
    const std::string original = "[S]\r\nk=old\r\n";
    WriteBytes(file, original);
    for (const Case& c : cases) {
        EXPECT_FALSE(WriteProfileString(file, c.section, c.key, c.value)) << c.section << c.key;
        // After each refusal the file's bytes must be exactly the original ones.
        EXPECT_EQ(ReadBytes(file), original);
    }
    // A path that cannot be read is never replaced.
    fs::create_directory(temp / "folder.ini");
    // A folder fails as a read, so the write is refused and the folder survives.
    EXPECT_FALSE(WriteProfileString(temp / "folder.ini", "S", "k", "v"));
    EXPECT_TRUE(fs::is_directory(temp / "folder.ini"));
}

}  // namespace
}  // namespace corvale::desktop
