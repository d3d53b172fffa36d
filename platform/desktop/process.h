#pragma once
// Starting other programs without waiting for them. No shell is involved anywhere: arguments
// reach the program exactly as given. Safe from any thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvale::desktop {

// Splits a command line into words: blanks (space, tab) separate words, double quotes group
// blanks into a word and are dropped, a backslash before a double quote gives a literal quote;
// every other character, backslashes included, is taken as it is.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Starts the program at `program` (a path, not searched on PATH) with `arguments` as its
// argument vector (arguments[0] is the name it sees itself under; `program` when empty), in a
// session of its own, detached from this process: it is not this process's child, holds no
// terminal, reads stdin from /dev/null, starts with default signal handling and inherits no
// file descriptor other than stdin, stdout and stderr. True once the program is running; false
// when it could not be started (missing, not executable, no processes left).
bool StartDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// The same with a command line split by SplitCommandLine.
bool StartDetached(const std::filesystem::path& program, std::string_view commandLine);

// Asks the desktop to open a URL, file or folder with its default program ("xdg-open", found
// on PATH, started detached). For front ends without an opener of their own. False when no
// opener was found or it could not be started; what the opener then does is not known here.
bool OpenWithDesktop(const std::string& target);

// Whether some process runs the program in `file` (the same file, whatever name it was started
// under). Only processes whose executable this user may look at are seen: those of this user.
bool IsRunningProgram(const std::filesystem::path& file);

// The first executable file `name` in the folders of PATH, or an empty path.
std::filesystem::path FindOnPath(std::string_view name);

}  // namespace corvale::desktop
