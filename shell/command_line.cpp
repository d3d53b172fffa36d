/*
 * Builds the help and version texts and decides, before anything else runs, whether the command
 * line is answered and with which exit code. HelpText joins the usage line, the program's summary,
 * the common and program-specific options, the environment variables with their values now in
 * effect, and the files. Every list entry goes through Row, which uses Columns to measure terminal
 * width, aligns descriptions at one column and wraps them between words. AnswerCommandLine checks
 * help, then version, then a parse error, then a missing display, so --help is answered even when
 * an option is bad or no display exists.
 */
#include "shell/command_line.h"

#include <cstdio>

#include "platform/desktop/folders.h"
#include "shell/config.h"
#include "text/charset.h"

namespace corvale::shell {
namespace {

// Descriptions start at this column. A name whose indented row comes within two columns of it gets
// its description on the next line instead.
constexpr size_t kDescriptionColumn = 27;
// Wrapping keeps lines to this width, except for a single word that is longer by itself.
constexpr size_t kLineWidth = 79;

// Columns a UTF-8 word takes on a terminal: the characters of three bytes and more (Chinese) take
// two.
size_t Columns(std::string_view word) {
    size_t columns = 0;
    for (size_t i = 0; i < word.size(); ++i) {
        const auto byte = static_cast<unsigned char>(word[i]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        // A lead byte of 0xE0 or more starts a three- or four-byte character and counts 2;
        // continuation bytes add nothing. For example, one 3-byte character (lead 0xE4) gives 2
        // columns.
        columns += byte >= 0xE0 ? 2 : 1;
    }
    return columns;
}

// One entry of a list in the help: the name, then its description from a fixed column (starting
// on the next line when the name is too long), wrapped between words.
std::string Row(const std::string& name, const std::string& description) {
    std::string row = "  " + name;
    size_t column = Columns(row);
    auto newLine = [&] {
        row += "\n" + std::string(kDescriptionColumn, ' ');
        column = kDescriptionColumn;
    };
    // For example, "  -h, --help" is 12 columns, so 15 spaces pad it to 27; a row of 26 columns or
    // more moves to a fresh indented line.
    if (column + 2 > kDescriptionColumn) {
        newLine();
    } else {
        row.append(kDescriptionColumn - column, ' ');
        column = kDescriptionColumn;
    }
    bool lineStart = true;
    for (size_t at = 0; at < description.size();) {
        size_t end = description.find(' ', at);
        if (end == std::string::npos) end = description.size();
        const std::string word = description.substr(at, end - at);
        // Only a word after another on the same line is moved down. A word at the start of a line
        // is written even when it overflows, so the loop always advances.
        if (!lineStart && column + 1 + Columns(word) > kLineWidth) {
            newLine();
            lineStart = true;
        }
        if (!lineStart) {
            row += ' ';
            ++column;
        }
        row += word;
        column += Columns(word);
        lineStart = false;
        // Skips the single space that ended the word. Two spaces in a row give an empty word,
        // which still adds one separating space.
        at = end + 1;
    }
    // An empty description leaves only the padded name and this newline.
    return row + "\n";
}

std::string Rows(const std::vector<HelpEntry>& entries) {
    std::string rows;
    for (const HelpEntry& entry : entries) rows += Row(entry.name, entry.description);
    return rows;
}

// Config values are GBK; they are converted lossily to UTF-8 so the terminal can show them.
std::string Now(const std::string& gbkValue) { return "(now " + text::ToUtf8Lossy(gbkValue) + ")"; }

std::string CommonOptions() {
    return Row("-h, --help", "print this help and exit") +
           Row("--version", "print the version and exit") +
           Row("--frontend=qt", "show the windows on the desktop (the default)") +
           Row("--frontend=headless",
               "no windows: the program is driven by JSON commands, one a line, on its standard "
               "input and output (the driver protocol)") +
           Row("--manual-timers", "headless: timers fire only on the driver's \"tick\" command") +
           "  Qt's own options (-platform NAME, -display DISPLAY, ...) are passed on to Qt.\n";
}

std::string Environment(const Config& config) {
    // The address and account rows show the value after any environment override; the password row
    // shows no value.
    return Row("CORVALE_FRONTEND", "qt or headless, as --frontend") +
           Row("CORVALE_SERVICE_URL", "the service's web host " + Now(config.serviceBaseUrl)) +
           Row("CORVALE_FOLDER_URL", "the folder host " + Now(config.folderBaseUrl)) +
           Row("CORVALE_DOWNLOAD_URL", "the download host " + Now(config.downloadBaseUrl)) +
           Row("CORVALE_FTP_HOST", "the FTP upload server, host[:port] " + Now(config.ftpHost)) +
           Row("CORVALE_FTP_USER", "the FTP upload account " + Now(config.ftpUser)) +
           Row("CORVALE_FTP_PASSWORD", "its password") +
           Row("DISPLAY, WAYLAND_DISPLAY", "the desktop the windows are shown on") +
           Row("HOME, XDG_STATE_HOME, XDG_DOCUMENTS_DIR, XDG_DESKTOP_DIR, TMPDIR",
               "the folders below");
}

std::string CommonFiles() {
    // The path serves both as the entry's name and as the base of the rotated names in its
    // description.
    const std::string log = SupportLogFile().string();
    return Row(log,
               "the support log: errors and warnings no window shows (failed requests, "
               "transfer faults); send it to support when something goes wrong. Kept under "
               "1 MiB, the older lines in " +
                   log + ".1 and .2; no password, key or cookie is written to it") +
           Row("${TMPDIR:-/tmp}/corvale-UID",
               "the private temporary folder: the profile page's copy, the companion program");
}

}  // namespace

std::filesystem::path SupportLogFile() { return desktop::StateFolder() / "corvale.log"; }

std::string HelpText(const ProgramDescription& program) {
    // Read afresh on each call, so the help reflects the current environment's overrides.
    const Config config = Config::fromEnvironment();
    // The common options come before the program's own, and the program's files come before the
    // common ones.
    return "Usage: " + program.name + " [OPTION]...\n" + program.summary + "\nOptions:\n" +
           CommonOptions() + Rows(program.options) + "\nEnvironment:\n" + Environment(config) +
           "\nFiles:\n" + Rows(program.files) + CommonFiles();
}

std::string VersionText(const ProgramDescription& program) {
    return program.name + " " + CORVALE_PROJECT_VERSION + " (update check version " +
           CORVALE_VERSION_TEXT + ")\n";
}

std::optional<int> AnswerCommandLine(const gui::FrontendOptions& options,
                                     const ProgramDescription& program) {
    if (options.help) {
        std::fputs(HelpText(program).c_str(), stdout);
        // Help and version both end the program with 0, without needing a display.
        return 0;
    }
    if (options.version) {
        std::fputs(VersionText(program).c_str(), stdout);
        return 0;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "%s: %s; see %s --help\n", program.name.c_str(), options.error.c_str(),
                     program.name.c_str());
        // Exit code 2 marks a command line that could not be parsed; 1 below marks a missing
        // display.
        return 2;
    }
    if (const std::string missing = gui::MissingDisplay(options); !missing.empty()) {
        std::fprintf(stderr,
                     "%s: %s; start it from a desktop session, or run it without windows with "
                     "--frontend=headless (see %s --help)\n",
                     program.name.c_str(), missing.c_str(), program.name.c_str());
        return 1;
    }
    // Nothing was answered, so the caller goes on to start the front end.
    return std::nullopt;
}

}  // namespace corvale::shell
