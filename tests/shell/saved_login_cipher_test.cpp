#include "shell/saved_login_cipher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "text/charset.h"

namespace corvale::shell {
namespace {

// The fixtures in tests/assets/saved_login/ hold "input-hex cipher-hex" lines made with the
// openssl command-line tool and the key folded from "580274613q":
//
//   echo -n "$BLOCK_HEX" | xxd -r -p |
//       openssl enc -des-ecb -provider legacy -provider default -nopad -K 0649303237343631 |
//       xxd -p
//
// vectors.txt: the input is a GBK plain text; the block enciphered was its 4-byte little-endian
// length, the text and zero bytes up to a multiple of 8.
// blocks.txt: the input is the whole block as enciphered, made to test the deciphering rules.

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

std::map<std::string, std::string> LoadFixture(const char* name) {
    std::ifstream in(std::string(CORVALE_SOURCE_DIR) + "/tests/assets/saved_login/" + name);
    std::map<std::string, std::string> cipherByInput;
    std::string input;
    std::string cipher;
    while (in >> input >> cipher) {
        cipherByInput[FromHex(input)] = FromHex(cipher);
    }
    return cipherByInput;
}

TEST(SavedLoginCipher, MatchesReferenceVectorsBothWays) {
    const auto vectors = LoadFixture("vectors.txt");
    ASSERT_EQ(vectors.size(), 6u);
    for (const auto& [plain, cipher] : vectors) {
        SCOPED_TRACE(text::ToUtf8Lossy(plain));
        EXPECT_EQ(SavedLoginCipher::encipher(plain), cipher);
        EXPECT_EQ(SavedLoginCipher::decipher(cipher), plain);
    }
    const auto account = text::Gbk("张三");
    const auto password = text::Gbk("密码123");
    EXPECT_EQ(SavedLoginCipher::plainText(account, password), text::Gbk("张三切割密码123"));
    EXPECT_TRUE(vectors.contains(SavedLoginCipher::plainText(account, password)));
}

TEST(SavedLoginCipher, DecipherAppliesEveryValidityRule) {
    const auto blocks = LoadFixture("blocks.txt");
    struct Case {
        const char* name;
        const char* blockHex;
        std::string expected;
    };
    const Case cases[] = {
        {"length 0", "0000000041424344", ""},
        {"length beyond the block", "0500000041424344", ""},
        {"length filling the block", "0400000041424344", "ABCD"},
        {"8 fill bytes", "04000000414243440000000000000000", ""},
        {"7 fill bytes", "05000000414243444500000000000000", "ABCDE"},
        {"fill bytes need not be zero", "0500000041424344457f7f7f7f7f7f7f", "ABCDE"},
        {"largest length", "ffffffff41424344", ""},
        {"length with the top bit set", "00000080414243440000000000000000", ""},
        {"text ends at a zero byte", "06000000410042434445000000000000", "A"},
        {"length over zero bytes", "0c000000414243440000000000000000", "ABCD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = blocks.find(FromHex(c.blockHex));
        ASSERT_NE(found, blocks.end());
        EXPECT_EQ(SavedLoginCipher::decipher(found->second), c.expected);
    }

    // Only whole blocks decipher.
    const std::string valid = SavedLoginCipher::encipher("abcd");
    ASSERT_EQ(SavedLoginCipher::decipher(valid), "abcd");
    for (const std::string& bad :
         {std::string(), valid.substr(0, 7), valid + "x", valid + valid.substr(0, 4)}) {
        EXPECT_EQ(SavedLoginCipher::decipher(bad), "") << bad.size();
    }
}

}  // namespace
}  // namespace corvale::shell
