#include "platform/desktop/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace corvale::desktop {
namespace {

namespace fs = std::filesystem;

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

// Runs in the grandchild, after fork in a possibly multi-threaded process: only
// async-signal-safe calls from here on.
[[noreturn]] void ExecProgram(const char* program, char* const argv[], int nullInput,
                              int errorPipe) {
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        ::sigaction(signal, &defaultAction, nullptr);
    }
    sigset_t nothing;
    ::sigemptyset(&nothing);
    ::sigprocmask(SIG_SETMASK, &nothing, nullptr);
    ::dup2(nullInput, STDIN_FILENO);
    // Marks every other descriptor close-on-exec, so none leaks into the program; the error
    // pipe then closes by itself when exec succeeds.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execv(program, argv);
    int error = errno;
    [[maybe_unused]] ssize_t ignored = ::write(errorPipe, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < commandLine.size(); ++i) {
        char c = commandLine[i];
        if (c == '\\' && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
            word += '"';
            inWord = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

bool StartDetached(const fs::path& program, const std::vector<std::string>& arguments) {
    // Everything the children need is prepared here: after fork nothing may allocate.
    std::vector<std::string> words = arguments;
    if (words.empty()) {
        words.push_back(program.string());
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    int nullInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nullInput < 0) {
        return false;
    }
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        ::close(nullInput);
        return false;
    }
    pid_t child = ::fork();
    if (child == 0) {
        // The intermediate child: a new session, then the program as its child, then gone,
        // so the program is adopted by init (or the nearest subreaper) and never our zombie.
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ExecProgram(program.c_str(), argv.data(), nullInput, errorPipe[1]);
        }
        if (grandchild < 0) {
            int error = errno;
            [[maybe_unused]] ssize_t ignored = ::write(errorPipe[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(errorPipe[1]);
    ::close(nullInput);
    bool started = false;
    if (child > 0) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        int error = 0;
        ssize_t got = 0;
        while ((got = ::read(errorPipe[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        started = got == 0;  // end of file: the program's exec closed the pipe
    }
    ::close(errorPipe[0]);
    return started;
}

bool StartDetached(const fs::path& program, std::string_view commandLine) {
    return StartDetached(program, SplitCommandLine(commandLine));
}

fs::path FindOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        size_t colon = folders.find(':');
        std::string_view folder = folders.substr(0, colon);
        if (!folder.empty()) {
            fs::path candidate = fs::path(folder) / name;
            std::error_code error;
            if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        if (colon == std::string_view::npos) {
            return {};
        }
        folders.remove_prefix(colon + 1);
    }
}

bool OpenWithDesktop(const std::string& target) {
    fs::path opener = FindOnPath("xdg-open");
    if (opener.empty()) {
        return false;
    }
    return StartDetached(opener, std::vector<std::string>{"xdg-open", target});
}

bool IsRunningProgram(const fs::path& file) {
    struct stat program {};
    if (::stat(file.c_str(), &program) != 0) return false;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string pid = it->path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        // /proc/PID/exe leads to the file the process runs, even once that file is renamed.
        struct stat running {};
        if (::stat((it->path() / "exe").c_str(), &running) == 0 &&
            running.st_dev == program.st_dev && running.st_ino == program.st_ino) {
            return true;
        }
    }
    return false;
}

}  // namespace corvale::desktop
