#pragma once
// The FTP server of the upload tests (ftp_server.py, a real pyftpdlib server) run on loopback
// for one test, with its fault switches ("cut-at=1048576,no-rest"). Ready once it answers a
// connection with its greeting.

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_support.h"

namespace corvale::transfer::testing {

inline constexpr char kFtpUser[] = "uplink";
inline constexpr char kFtpPassword[] = "Tq8wLmZr3VxKp2Nd";

class FtpTestServer {
public:
    explicit FtpTestServer(const std::string& fault = "none");
    // Ends the server (if it still runs) and starts a new one over the same files and logs, on
    // a new port: the server came back.
    void StartAgain(const std::string& fault = "none");

    bool ready() const { return port_ > 0; }
    int port() const { return port_; }
    // "ftp://127.0.0.1:<port>/web/" + name (name as raw bytes).
    std::string Url(const std::string& name) const;
    // Where the server keeps a file uploaded as "/web/" + name.
    fs::path Stored(const std::string& name) const {
        return folder_.path() / "root" / "web" / name;
    }
    // Every command line the server received, in order.
    std::vector<std::string> Commands() const;
    // The raw bytes of every data connection the server read.
    std::string Wire() const { return ReadFile(folder_.path() / "wire.bin"); }
    // The names of the files in the upload folder.
    std::vector<std::string> StoredNames() const;

private:
    void Start(const std::string& fault);

    ScratchFolder folder_;
    std::unique_ptr<ChildProcess> process_;
    int port_ = 0;
};

}  // namespace corvale::transfer::testing
