#pragma once
// The stand-in service (service/) as a process of its own for a test: free loopback ports, its
// demo data, its /_test/ control addresses. Stopped by the destructor, and ended with the test
// process if that is killed.

#include <QJsonDocument>
#include <QProcess>
#include <string>

namespace corvale::qt::testing {

class StandinProcess {
public:
    // Starts it and waits (bounded) for the line with its ports; ok() tells whether it came.
    StandinProcess();
    ~StandinProcess();
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    bool ok() const { return servicePort_ != 0; }
    // Base URLs ending in "/": host "service", "folder" or "download".
    std::string baseUrl(const char* host) const;
    std::string ftpHost() const;  // "127.0.0.1:port"
    // A call to a /_test/ address of the service host; the answer's JSON, null when it failed.
    QJsonDocument control(const std::string& method, const std::string& pathAndQuery,
                          const std::string& jsonBody = "") const;

private:
    QProcess process_;
    int servicePort_ = 0;
    int folderPort_ = 0;
    int downloadPort_ = 0;
    int ftpPort_ = 0;
};

}  // namespace corvale::qt::testing
