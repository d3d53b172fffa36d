/*
 * Stores and reads the saved login in the configuration file around SavedLoginCipher. Writing
 * hex-encodes the cipher bytes behind a "hex:" prefix; reading accepts that form or the bare
 * cipher bytes. Section and key names are passed to the profile calls as GBK text.
 */
#include "shell/saved_login.h"

#include <optional>

#include "platform/desktop/profile.h"
#include "shell/saved_login_cipher.h"
#include "text/charset.h"

namespace corvale::shell {
namespace {

constexpr std::string_view kHexPrefix = "hex:";
constexpr std::string_view kHexDigits = "0123456789abcdef";
// Room for as many cipher bytes in hexadecimal as the profile's buffer holds bare.
constexpr size_t kReadBufferSize = kHexPrefix.size() + 2 * desktop::kProfileBufferSize;

// Lowercase, two digits per byte, high nibble first; for example, byte 0x3A becomes "3a".
std::string ToHex(std::string_view bytes) {
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        hex += kHexDigits[byte >> 4];
        hex += kHexDigits[byte & 0x0F];
    }
    return hex;
}

// Accepts either case; any other character gives -1.
int HexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

// An odd length or any non-hex digit rejects the whole value.
std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = HexValue(hex[i]);
        int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

std::string Section() { return text::Gbk("帐号密码"); }

std::string Key() { return text::Gbk("存储"); }

}  // namespace

std::filesystem::path ConfigurationFile(const std::filesystem::path& documents) {
    return documents / "配置.ini";
}

std::string ReadSavedLogin(const std::filesystem::path& documents) {
    const std::string stored = desktop::ReadProfileString(ConfigurationFile(documents), Section(),
                                                          Key(), "", kReadBufferSize);
    // A prefixed value whose hex does not decode falls through to the bare reading below.
    if (stored.starts_with(kHexPrefix)) {
        if (auto cipherBytes = FromHex(std::string_view(stored).substr(kHexPrefix.size()))) {
            return SavedLoginCipher::decipher(*cipherBytes);
        }
    }
    // The bare form, read as the platform's buffer would have held it.
    return SavedLoginCipher::decipher(
        std::string_view(stored).substr(0, desktop::kProfileBufferSize - 1));
}

bool WriteSavedLogin(const std::filesystem::path& documents, std::string_view plainOrEmpty) {
    std::string stored;
    // An empty login stores an empty value, which reads back as "" because decipher rejects zero
    // bytes.
    if (!plainOrEmpty.empty()) {
        stored = std::string(kHexPrefix) + ToHex(SavedLoginCipher::encipher(plainOrEmpty));
    }
    // The result is the profile write's success, and the caller may ignore it.
    return desktop::WriteProfileString(ConfigurationFile(documents), Section(), Key(), stored);
}

}  // namespace corvale::shell
