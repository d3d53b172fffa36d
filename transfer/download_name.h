#pragma once
// Internal to the download facility: the name a download is saved under in a directory.
// Names here are UTF-8, the file system's charset.

#include <string>
#include <string_view>

namespace corvale::transfer::detail {

// The name the server gives in a Content-Disposition header value (filename* preferred over
// filename), else the last path segment of url (query and fragment cut, percent-decoded), made
// safe by SafeFileName. Bytes that are not UTF-8 are read as GBK.
std::string DownloadFileName(std::string_view contentDisposition, std::string_view url);

// A name that stays inside its directory: no "/", "\", "..", control bytes or invalid UTF-8,
// at most 200 bytes, blanks trimmed; "download" when nothing is left.
std::string SafeFileName(std::string_view name);

// "name(n).ext" for "name.ext"; "name(n)" when there is no extension.
std::string AlternativeName(std::string_view name, int n);

}  // namespace corvale::transfer::detail
