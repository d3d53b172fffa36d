#pragma once
// The saved login: key "存储" of section "帐号密码" in the configuration file "配置.ini" of the
// Documents folder, holding the login enciphered by SavedLoginCipher.
//
// The value is written as "hex:" followed by the cipher bytes in hexadecimal. Cipher bytes
// themselves cannot be kept in a line of the file: a zero byte, CR or LF among them, or a blank
// at either end, would cut or alter the value, and the login would be lost. Values written as
// the bare cipher bytes (cut at their first zero byte) are still read. The two forms cannot be
// mistaken for each other: a bare value that deciphers is a multiple of 8 bytes long, a "hex:"
// value is 4 bytes longer than a multiple of 16.
//
// Safe from any thread; two writers at once leave one of the two values.

#include <filesystem>
#include <string>
#include <string_view>

namespace corvale::shell {

// documents / "配置.ini"
std::filesystem::path ConfigurationFile(const std::filesystem::path& documents);

// The deciphered saved login ("account切割password", GBK), or "" when there is none or it does
// not decipher.
std::string ReadSavedLogin(const std::filesystem::path& documents);

// Saves the plain login text enciphered; an empty text stores an empty value, which forgets the
// saved login. Creates the folder and the file when missing and keeps everything else the file
// holds. False when the file could not be written.
bool WriteSavedLogin(const std::filesystem::path& documents, std::string_view plainOrEmpty);

}  // namespace corvale::shell
