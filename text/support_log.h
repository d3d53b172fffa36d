#pragma once
// The support log: the errors and warnings a member never sees in a box (failed requests,
// transfer faults, a web-page library that would not load), one line each, in a file the member
// can send to support. The program's entry opens it (corvale.log in the state folder); until
// then, and in tests that never open it, every line is dropped. It sits in the lowest folder so
// that every folder can write to it.
//
// Never hand it a password, key or cookie: addresses go through RedactUrl, and request bodies
// and header lines are never logged at all.
//
// Thread-safe. Several processes (the client and its companion) may write the same file: each
// line goes out in one append.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvale::supportlog {

struct Options {
    std::filesystem::path file;  // empty: the log stays closed
    std::string program;         // named on every line, with the process id
    // Before a line would take the file past this size, the file is rotated: corvale.log
    // becomes corvale.log.1, .1 becomes .2, and so on; the oldest of keptFiles goes.
    std::uintmax_t maxBytes = 1024 * 1024;
    int keptFiles = 2;
};

// Starts writing to options.file (its folder is made, private to the user, at the first line).
void Open(Options options);
// Stops writing; lines are dropped again.
void Close();

void Warning(std::string_view where, std::string_view text);
void Error(std::string_view where, std::string_view text);

// An address fit for the log: every query value, the user name and password, and the fragment
// are replaced by "***" (this service's addresses carry the member's key and account in their
// queries); bytes outside printable ASCII are %-escaped.
std::string RedactUrl(std::string_view url);

}  // namespace corvale::supportlog
