/*
 * Tests WriteSavedLogin and ReadSavedLogin, which keep an enciphered login in a GBK configuration
 * file inside a Documents folder. One test searches for logins whose cipher bytes a plain line
 * could not carry and checks that each round-trips. Others check the exact bytes written (a hex:
 * mark and lowercase hexadecimal), that other sections and keys survive a write, and which stored
 * values read back and which read as empty. Each test works in its own TempFolder.
 */
#include "shell/saved_login.h"

#include <gtest/gtest.h>

#include <functional>

#include "shell/saved_login_cipher.h"
#include "tests/platform/desktop_test_support.h"
#include "text/charset.h"

namespace corvale::shell {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Lowercase, two digits per byte, high nibble first: the bytes 0x0A 0xFF give "0aff".
std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

// The configuration file as the program writes it, from UTF-8 source text.
std::string ConfigText(std::string_view utf8) { return text::Gbk(utf8); }

// Only space and tab count as blank for the leading and trailing cases.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Cipher bytes that a line of the file cannot carry as they are.
struct Awkward {
    const char* name;
    std::function<bool(const std::string& cipher)> holds;
};
const Awkward kAwkward[] = {
    {"zero byte", [](const std::string& c) { return c.find('\0') != std::string::npos; }},
    {"CR", [](const std::string& c) { return c.find('\r') != std::string::npos; }},
    {"LF", [](const std::string& c) { return c.find('\n') != std::string::npos; }},
    {"leading blank", [](const std::string& c) { return IsBlank(c.front()); }},
    {"trailing blank", [](const std::string& c) { return IsBlank(c.back()); }},
    {"enclosed in quotes",
     [](const std::string& c) {
         // A value counts as quoted only when it starts and ends with the same quote character.
         return c.front() == c.back() && (c.front() == '"' || c.front() == '\'');
     }},
};

// The first login "<n>号切割pw<n>" whose cipher bytes show the awkward trait (the number comes
// first, so that the first block varies too).
std::string FindLogin(const Awkward& awkward) {
    // Tries up to 500000 numbers and returns the first plain text whose cipher has the trait. An
    // empty result means none was found, which the test asserts against.
    for (int n = 0; n < 500000; ++n) {
        std::string plain = SavedLoginCipher::plainText(std::to_string(n) + text::Gbk("号"),
                                                        "pw" + std::to_string(n));
        if (awkward.holds(SavedLoginCipher::encipher(plain))) {
            return plain;
        }
    }
    return {};
}

TEST(SavedLogin, EveryLoginRoundTripsWhateverItsCipherBytes) {
    TempFolder temp;
    const fs::path documents = temp / "Documents";
    for (const Awkward& awkward : kAwkward) {
        SCOPED_TRACE(awkward.name);
        const std::string plain = FindLogin(awkward);
        ASSERT_FALSE(plain.empty());
        // Each write replaces the login stored in the same file, so each read checks the latest
        // one.
        ASSERT_TRUE(WriteSavedLogin(documents, plain));
        EXPECT_EQ(ReadSavedLogin(documents), plain);
    }
    // The GBK password has inner and trailing spaces, which must also survive the round trip.
    const std::string chinese = SavedLoginCipher::plainText(text::Gbk("张三"), text::Gbk("密 码 "));
    ASSERT_TRUE(WriteSavedLogin(documents, chinese));
    EXPECT_EQ(ReadSavedLogin(documents), chinese);
}

TEST(SavedLogin, WritesTheFileInDocumentsAndForgets) {
    TempFolder temp;
    // Documents sits under a folder that does not exist yet, so the write must create it; before
    // that, reading the missing file gives an empty login.
    const fs::path documents = temp / "missing" / "Documents";
    const std::string plain = text::Gbk("demo切割secret");
    const fs::path file = documents / "配置.ini";
    EXPECT_EQ(ConfigurationFile(documents), file);
    EXPECT_EQ(ReadSavedLogin(documents), "");

    ASSERT_TRUE(WriteSavedLogin(documents, plain));
    // The exact bytes: the section line, then the key with hex: and the lowercase hex of the
    // cipher, each line ended by CRLF, all in GBK.
    EXPECT_EQ(ReadBytes(file), ConfigText("[帐号密码]\r\n存储=hex:") +
                                   Hex(SavedLoginCipher::encipher(plain)) + "\r\n");
    EXPECT_EQ(ReadSavedLogin(documents), plain);

    // An empty login keeps the key with an empty value instead of removing it, and reads back
    // empty.
    ASSERT_TRUE(WriteSavedLogin(documents, ""));
    EXPECT_EQ(ReadBytes(file), ConfigText("[帐号密码]\r\n存储=\r\n"));
    EXPECT_EQ(ReadSavedLogin(documents), "");

    // A regular file where the folder should be makes the write return false.
    WriteBytes(temp / "not-a-folder", "x");
    EXPECT_FALSE(WriteSavedLogin(temp / "not-a-folder", plain));
}

TEST(SavedLogin, KeepsTheRestOfTheFile) {
    TempFolder temp;
    const fs::path file = temp / "配置.ini";
    // The file mixes CRLF and a bare LF, an empty line and other sections. Only the stored value
    // between before and after may change, so the rest must come back byte for byte.
    const std::string before = ConfigText("[其他]\r\n甲=乙\r\n\r\n[帐号密码]\r\n");
    const std::string after = ConfigText("其他键=x\r\n[尾]\n键=值");
    WriteBytes(file, before + ConfigText("存储=old\r\n") + after);

    const std::string plain = text::Gbk("a切割b");
    ASSERT_TRUE(WriteSavedLogin(temp.path(), plain));
    EXPECT_EQ(ReadBytes(file), before + ConfigText("存储=hex:") +
                                   Hex(SavedLoginCipher::encipher(plain)) + "\r\n" + after);
    EXPECT_EQ(ReadSavedLogin(temp.path()), plain);
}

// Values as they may stand in the file: the bare cipher bytes cut at their first zero byte,
// as written before the hexadecimal form, and damaged values.
TEST(SavedLogin, ReadsBareCipherBytesAndIgnoresDamage) {
    const std::string demo = text::Gbk("demo切割secret");
    const std::string demoCipher = SavedLoginCipher::encipher(demo);  // no zero, CR, LF, blank
    const std::string cutCipher = SavedLoginCipher::encipher(text::Gbk("a切割b"));
    // Makes sure this cipher really holds a zero byte, so the cut case below removes bytes.
    ASSERT_NE(cutCipher.find('\0'), std::string::npos);
    std::string upperHex = Hex(demoCipher);
    for (char& c : upperHex) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    struct Case {
        const char* name;
        std::string stored;
        std::string expected;
    };
    // Bare bytes are read as the older form, but a bare value cut short no longer deciphers and
    // reads empty. Hexadecimal is accepted in either case, but only after the hex: mark; an odd
    // length or a non-hex digit makes the value read empty.
    const Case cases[] = {
        {"bare cipher bytes", demoCipher, demo},
        {"bare, cut at a zero byte", cutCipher.substr(0, cutCipher.find('\0')), ""},
        {"hexadecimal in capitals", "hex:" + upperHex, demo},
        {"hexadecimal cut short", "hex:" + Hex(demoCipher).substr(1), ""},
        {"not hexadecimal", "hex:" + Hex(demoCipher).replace(0, 1, "g"), ""},
        {"hexadecimal without the mark", Hex(demoCipher), ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh TempFolder per case keeps each file independent of the others.
        TempFolder temp;
        WriteBytes(temp / "配置.ini", ConfigText("[帐号密码]\r\n存储=") + c.stored + "\r\n");
        EXPECT_EQ(ReadSavedLogin(temp.path()), c.expected);
    }
}

}  // namespace
}  // namespace corvale::shell
