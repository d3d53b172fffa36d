#pragma once
// What the client and the companion program do with their command line before anything else:
// --help and --version are answered without a display, and a desktop front end with no display
// to show it on is refused in one line instead of the toolkit's abort. Also where the support
// log of both programs lives.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/frontend_options.h"

namespace corvale::shell {

// One entry of a list in the help: an option, a variable or a file, and what it is.
struct HelpEntry {
    std::string name;
    std::string description;
};

struct ProgramDescription {
    std::string name;                // the executable's name, as typed
    std::string summary;             // what the program is, lines of at most 79 columns
    std::vector<HelpEntry> options;  // beside those of both programs
    std::vector<HelpEntry> files;    // likewise
};

// corvale.log in the state folder, shared by the client and the companion.
std::filesystem::path SupportLogFile();

std::string HelpText(const ProgramDescription& program);
std::string VersionText(const ProgramDescription& program);

// Prints the help or the version (stdout), or what is wrong (stderr, one line), and returns the
// exit code; nullopt when the program is to run.
std::optional<int> AnswerCommandLine(const gui::FrontendOptions& options,
                                     const ProgramDescription& program);

}  // namespace corvale::shell
