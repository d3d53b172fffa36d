/*
 * Runs a Python FTP server script as a child process on loopback, with a scratch folder holding
 * both the served root and the command log. The constructor creates root/web before the first
 * Start, and StartAgain repeats Start over the same folder, so files and logs survive a restart.
 * Start waits for the child's line that begins with "PORT ", takes the port from it, and keeps it
 * only once a connection gets a "220" greeting, so ready() is true only for a server that answers.
 * Url, Stored, StoredNames and Commands read back the server's state from that folder.
 */
#include "ftp_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace corvale::transfer::testing {

namespace {

// Connects to the server and reads its greeting; true when a "220" arrives within two seconds.
bool AnswersGreeting(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool greeted = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        pollfd entry{fd, POLLIN, 0};
        char buffer[64] = {};
        // Waits up to 2000 ms for data, then asks for exactly three bytes; a shorter read counts
        // as no greeting. MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE.
        greeted = ::poll(&entry, 1, 2000) == 1 && ::recv(fd, buffer, 3, 0) == 3 &&
                  std::string(buffer, 3) == "220";
        ::send(fd, "QUIT\r\n", 6, MSG_NOSIGNAL);
    }
    ::close(fd);
    return greeted;
}

}  // namespace

FtpTestServer::FtpTestServer(const std::string& fault) {
    fs::create_directories(folder_.path() / "root" / "web");
    Start(fault);
}

void FtpTestServer::StartAgain(const std::string& fault) {
    // Destroying the old ChildProcess comes first, and port_ goes back to 0 so ready() stays false
    // if the new start fails.
    process_.reset();
    port_ = 0;
    Start(fault);
}

void FtpTestServer::Start(const std::string& fault) {
    const std::string script = std::string(CORVALE_SOURCE_DIR) + "/tests/transfer/ftp_server.py";
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{CORVALE_PYTHON, script, "--root",
                                 (folder_.path() / "root").string(), "--user", kFtpUser,
                                 "--password", kFtpPassword, "--log",
                                 (folder_.path() / "commands.log").string(), "--fault", fault},
        "PORT ", 20000);
    if (!process_->ready()) return;
    // substr(5) skips the "PORT " prefix: "PORT 40123" gives 40123.
    const int port = std::stoi(process_->readyLine().substr(5));
    // On no greeting, port_ keeps its 0 from construction or StartAgain.
    if (AnswersGreeting(port)) port_ = port;
}

std::string FtpTestServer::Url(const std::string& name) const {
    return "ftp://127.0.0.1:" + std::to_string(port_) + "/web/" + name;
}

std::vector<std::string> FtpTestServer::StoredNames() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_.path() / "root" / "web"))
        names.push_back(entry.path().filename().string());
    // Sorted because directory_iterator gives no set order, so tests can compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> FtpTestServer::Commands() const {
    std::vector<std::string> commands;
    std::istringstream lines(ReadFile(folder_.path() / "commands.log"));
    for (std::string line; std::getline(lines, line);) commands.push_back(line);
    return commands;
}

}  // namespace corvale::transfer::testing
