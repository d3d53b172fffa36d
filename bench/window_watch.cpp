// Watches a program's windows on the X display ($DISPLAY, normally a private Xvfb).
//
//   window_watch shown TITLE TIMEOUT_MS -- COMMAND [ARGS...]
//       starts COMMAND and prints the time from its start until a top-level window titled
//       TITLE is mapped (shown); then ends the program.
//   window_watch ping TITLE TIMEOUT_MS -- COMMAND [ARGS...]
//       starts COMMAND; once a window titled TITLE is shown, sends it a _NET_WM_PING every
//       10 ms (one at a time) until the program ends, and prints the longest wait for an
//       answer. A toolkit answers a ping from its window thread, so the longest wait is the
//       longest time that thread went without handling events.
//
// Titles are compared with _NET_WM_NAME (UTF-8), else WM_NAME. The program's output goes to
// this program's standard error.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string TitleOf(Display* display, Window window) {
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        std::string title(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!title.empty()) return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        std::string title(name);
        XFree(name);
        return title;
    }
    return {};
}

pid_t Start(char** command) {
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // the program's output is not ours
        execvp(command[0], command);
        std::perror(command[0]);
        _exit(127);
    }
    return pid;
}

// Ends the program if it still runs: SIGTERM, then SIGKILL after two seconds.
void End(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        if (i == 0) kill(pid, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool Exited(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid; }

// The watched window may go away before its program has ended (the program's last moments):
// an X error then ends the pinging rather than this program, as Xlib's default handler would.
bool xErrorSeen = false;

int NoteXError(Display*, XErrorEvent*) {
    xErrorSeen = true;
    return 0;
}

// Waits up to timeoutMs for the next event; false when none came.
bool NextEvent(Display* display, XEvent* event, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!XPending(display)) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    XNextEvent(display, event);
    return true;
}

void SendPing(Display* display, Window window, unsigned long serial) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "_NET_WM_PING", False));
    event.xclient.data.l[1] = static_cast<long>(serial);  // stands in for the timestamp
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);  // a window gone shows as an error now
}

int Usage() {
    std::fprintf(stderr, "usage: window_watch shown|ping TITLE TIMEOUT_MS -- COMMAND [ARGS...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || std::strcmp(argv[4], "--") != 0) return Usage();
    const std::string mode = argv[1];
    const std::string title = argv[2];
    const int timeoutMs = std::atoi(argv[3]);
    if (mode != "shown" && mode != "ping") return Usage();

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_watch: no X display\n");
        return 1;
    }
    XSetErrorHandler(NoteXError);
    const Window root = DefaultRootWindow(display);
    // Map notices of top-level windows; ping answers, which a toolkit sends to the root window
    // for the structure-notify listeners there.
    XSelectInput(display, root, SubstructureNotifyMask | StructureNotifyMask);
    XSync(display, False);

    const auto started = Clock::now();
    const pid_t pid = Start(argv + 5);
    const auto deadline = started + std::chrono::milliseconds(timeoutMs);

    Window target = None;
    double shownMs = 0;
    while (target == None && Clock::now() < deadline && !Exited(pid)) {
        XEvent event;
        if (!NextEvent(display, &event, 50)) continue;
        if (event.type == MapNotify && TitleOf(display, event.xmap.window) == title) {
            shownMs = MsSince(started);
            target = event.xmap.window;
        }
    }
    if (target == None) {
        std::fprintf(stderr, "window_watch: no window \"%s\" within %d ms\n", title.c_str(),
                     timeoutMs);
        End(pid);
        return 1;
    }
    if (mode == "shown") {
        std::printf("shown_ms=%.3f\n", shownMs);
        End(pid);
        return 0;
    }

    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    double longest = 0;
    long answered = 0;
    unsigned long serial = 0;
    xErrorSeen = false;  // errors while looking for the window were other windows'
    while (Clock::now() < deadline && !Exited(pid)) {
        ++serial;
        const auto sent = Clock::now();
        SendPing(display, target, serial);
        if (xErrorSeen) break;  // the window is gone
        bool answer = false;
        while (!answer && Clock::now() < deadline && !Exited(pid)) {
            XEvent event;
            if (!NextEvent(display, &event, 100)) continue;
            answer = event.type == ClientMessage && event.xclient.message_type == protocols &&
                     static_cast<Atom>(event.xclient.data.l[0]) == ping &&
                     static_cast<unsigned long>(event.xclient.data.l[1]) == serial;
        }
        if (!answer) break;
        ++answered;
        const double waited = MsSince(sent);
        longest = std::max(longest, waited);
        // Where the long waits were, for looking into them.
        if (waited > 30)
            std::fprintf(stderr, "window_watch: %.0f ms after the start, a ping waited %.1f ms\n",
                         MsSince(started) - waited, waited);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    End(pid);
    std::printf("shown_ms=%.3f pings=%ld longest_ms=%.3f\n", shownMs, answered, longest);
    return answered > 0 ? 0 : 1;
}
