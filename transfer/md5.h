#pragma once
// MD5 digest of a file, read in fixed-size blocks so that memory stays bounded whatever the
// file's size. Safe to call from any thread.

#include <cstdint>
#include <filesystem>
#include <string>

namespace corvale::transfer {

// 32 lower-case hexadecimal digits; an empty string when the file cannot be opened or read.
// bytesRead, when given, receives the number of bytes hashed (0 on failure).
std::string Md5HexOfFile(const std::filesystem::path& path, std::int64_t* bytesRead = nullptr);

}  // namespace corvale::transfer
