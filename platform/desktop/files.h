#pragma once
// Writing files safely. Safe from any thread (no shared state).

#include <filesystem>
#include <string_view>

namespace corvale::desktop {

// Replaces the file with the bytes, all or nothing: the bytes go to a temporary file in the
// same folder, which is flushed to disk and then renamed over the file, so a reader sees either
// the old or the new content, never a part. Missing parent folders are created. A new file is
// readable and writable by its owner only; a file that existed keeps its permission bits.
// A symbolic link at the path is replaced, not written through. False when anything failed
// (the old file is then untouched).
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Writes a new file `name` with mode 0700 into `folder`, for a program that is then started
// from there. Never follows or writes through something planted at that name: a regular file
// of ours there is removed first; a symbolic link, a folder, a file of someone else or any
// other kind of entry makes it refuse. `folder` itself must be a real folder, not a link, and
// `name` a plain file name (no "/", not "." or ".."). False when refused or when writing failed
// (a partly written file is removed).
bool WriteExecutableNoFollow(const std::filesystem::path& folder, std::string_view name,
                             std::string_view bytes);

}  // namespace corvale::desktop
