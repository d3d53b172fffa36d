#include "shell/saved_login_cipher.h"

#include <algorithm>
#include <cstdint>

#include "text/charset.h"

// The low-level DES calls are deprecated in OpenSSL 3 but, unlike DES through EVP, they need
// no legacy provider module at run time, so they work whatever the machine's OpenSSL
// configuration says.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/des.h>

namespace corvale::shell {
namespace {

constexpr std::string_view kKeyText = "580274613q";
constexpr size_t kBlockSize = 8;

// The key text folded into 8 bytes: byte i of the text is XORed into key byte i mod 8.
DES_key_schedule KeySchedule() {
    DES_cblock key{};
    for (size_t i = 0; i < kKeyText.size(); ++i) {
        key[i % kBlockSize] ^= static_cast<unsigned char>(kKeyText[i]);
    }
    DES_key_schedule schedule;
    DES_set_key_unchecked(&key, &schedule);  // DES ignores the parity bits anyway
    return schedule;
}

std::string RunBlocks(std::string_view bytes, int direction) {
    static const DES_key_schedule keySchedule = KeySchedule();
    DES_key_schedule schedule = keySchedule;  // the call takes it non-const
    std::string out(bytes.size(), '\0');
    for (size_t at = 0; at + kBlockSize <= bytes.size(); at += kBlockSize) {
        DES_cblock in;
        DES_cblock result;
        std::copy_n(bytes.data() + at, kBlockSize, in);
        DES_ecb_encrypt(&in, &result, &schedule, direction);
        std::copy_n(result, kBlockSize, out.data() + at);
    }
    return out;
}

}  // namespace

std::string SavedLoginCipher::plainText(std::string_view account, std::string_view password) {
    return std::string(account) + text::Gbk("切割") + std::string(password);
}

std::string SavedLoginCipher::encipher(std::string_view plain) {
    const auto length = static_cast<uint32_t>(plain.size());
    std::string block;
    for (int shift = 0; shift < 32; shift += 8) {
        block += static_cast<char>((length >> shift) & 0xFF);
    }
    block += plain;
    block.resize((block.size() + kBlockSize - 1) / kBlockSize * kBlockSize, '\0');
    return RunBlocks(block, DES_ENCRYPT);
}

std::string SavedLoginCipher::decipher(std::string_view cipherBytes) {
    const uint64_t size = cipherBytes.size();
    if (size == 0 || size % kBlockSize != 0) {
        return {};
    }
    const std::string block = RunBlocks(cipherBytes, DES_DECRYPT);
    uint64_t length = 0;
    for (int i = 3; i >= 0; --i) {
        length = (length << 8) | static_cast<unsigned char>(block[i]);
    }
    if (length == 0 || length > size - 4 || size >= length + 12) {
        return {};
    }
    std::string plain = block.substr(4, length);
    return plain.substr(0, plain.find('\0'));
}

}  // namespace corvale::shell

#pragma GCC diagnostic pop
