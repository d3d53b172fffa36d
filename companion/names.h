#pragma once
// Pure helpers of the companion downloader: the file id in its own name, the save name taken
// from the file's page, and the speed line. Thread-safe.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvale::companion {

// The text between the first "_" of ownName and the next "_" after it (TextBetween's rule, so a
// name without both gives what that rule gives). ownName is the program's file name without
// its folder, UTF-8; "_8412_.exe" gives "8412".
std::string FileIdFromName(std::string_view ownName);

// The page's save name (GBK) as a plain file name (GBK) that stays inside the folder it is
// joined to: no "/", "\", "..", control bytes or bytes that are not GBK; trimmed, at most 200
// bytes; "download" when nothing is left.
std::string SafeSaveName(std::string_view pageName);

// A file-system path as GBK text; empty when it has no GBK form.
std::string GbkPath(const std::filesystem::path& path);
// A GBK path text as a file-system path; empty when it is not clean GBK.
std::filesystem::path FileSystemPath(std::string_view gbkPath);

// "下载速度(" + bytes / 1024 written as C's "%.13g" + "KB/s)", GBK.
std::string SpeedText(std::int64_t bytes);

}  // namespace corvale::companion
