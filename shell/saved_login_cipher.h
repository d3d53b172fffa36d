#pragma once
// The cipher of the saved login: single DES in ECB mode over a length-prefixed, zero-filled
// block, with a fixed key. It only keeps the login from being read at a glance; it is no
// protection against anyone who has the file. Pure functions, safe from any thread.

#include <string>
#include <string_view>

namespace corvale::shell {

class SavedLoginCipher {
public:
    // The text that is enciphered: account + "切割" + password (GBK).
    static std::string plainText(std::string_view account, std::string_view password);

    // The cipher bytes of `plain`: its 4-byte little-endian length, the plain bytes, zero bytes
    // up to a multiple of 8, enciphered block by block. The result is whole blocks and may hold
    // zero bytes anywhere.
    static std::string encipher(std::string_view plain);

    // The plain text back from cipher bytes, or "" when they are not a valid saved login: their
    // length is not a positive multiple of 8, or the length prefix L is 0, larger than what
    // follows it, or leaves more than 7 fill bytes. The result ends at its first zero byte.
    static std::string decipher(std::string_view cipherBytes);
};

}  // namespace corvale::shell
