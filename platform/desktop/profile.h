#pragma once
// The private-profile (INI) file: GBK bytes in lines of "[section]" and "key=value", ended by
// CR LF. Section and key names match without regard to ASCII letter case (the second byte of
// a two-byte GBK character is compared exactly); the first matching section and, in it, the
// first matching key count. Safe from any thread; concurrent writers of one file are not
// serialised (the last rename wins).

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvale::desktop {

// The platform's read buffer: a value is read up to one byte less than this.
inline constexpr std::size_t kProfileBufferSize = 10240;

// The value of `key` in `section`, or `defaultValue` when the file, the section or the key is
// absent. The value is what follows the first "=" with the blanks (space, tab) at both ends
// removed and then one pair of matching quotes (" or ') around it removed; it ends at a zero
// byte and is cut to bufferSize - 1 bytes. Only a regular file (or a link to one) is read, and
// only up to the key's line or the end of the section: a FIFO, a device or a folder reads as
// an absent file, and of each line at most its first MiB is looked at.
std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue = "",
                              std::size_t bufferSize = kProfileBufferSize);

// Sets `key` in `section` to `value`, keeping every other byte of the file: an existing key
// line is rewritten in place, a new key goes after the last line of its section, a new section
// goes at the end. A value that reading would alter (blanks at an end, or enclosed in matching
// quotes) is written inside double quotes, so it reads back as given. The file is replaced
// atomically (WriteFileAtomically); missing folders are created. Refused (false, file
// untouched): a value, section or key holding a zero byte, CR or LF, which no line can carry;
// an empty section or key, a section holding "]", a key holding "=" or starting with "[", a
// section or key with blanks at an end; a file that exists but cannot be read (a special file
// such as a FIFO or a link to a device among them).
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);

}  // namespace corvale::desktop
