#include "standin_process.h"

#include <signal.h>
#include <sys/prctl.h>

#include <QElapsedTimer>
#include <QJsonObject>
#include <cstdio>

#include "net/request_engine.h"

namespace corvale::qt::testing {

namespace {
constexpr int kStartLimitMs = 30000;
constexpr int kStopLimitMs = 10000;
}  // namespace

StandinProcess::StandinProcess() {
    process_.setWorkingDirectory(QString(CORVALE_SOURCE_DIR));
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);  // its log joins ours
    // Makes the kernel send the child SIGTERM when its parent dies, so a killed test run leaves no
    // service running.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start(QString(CORVALE_PYTHON),
                   {"-m", "service", "--host", "127.0.0.1", "--service-port", "0", "--folder-port",
                    "0", "--download-port", "0", "--ftp-port", "0"});
    QElapsedTimer clock;
    clock.start();
    // Polls in 100 ms steps and stops early if the child exits, so a failed start does not wait
    // out the whole limit.
    while (!process_.canReadLine() && clock.elapsed() < kStartLimitMs &&
           process_.state() != QProcess::NotRunning) {
        process_.waitForReadyRead(100);
    }
    if (!process_.canReadLine()) {
        std::fprintf(stderr, "qt tests: the stand-in service did not start\n");
        return;
    }
    // A key missing from the line reads as 0.
    QJsonObject ports = QJsonDocument::fromJson(process_.readLine()).object();
    servicePort_ = ports.value("service").toInt();
    folderPort_ = ports.value("folder").toInt();
    downloadPort_ = ports.value("download").toInt();
    ftpPort_ = ports.value("ftp").toInt();
}

StandinProcess::~StandinProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // The child gets 10 seconds to end on SIGTERM before it is killed.
    if (!process_.waitForFinished(kStopLimitMs)) {
        process_.kill();
        process_.waitForFinished(kStopLimitMs);
    }
}

std::string StandinProcess::baseUrl(const char* host) const {
    // Any host other than "folder" or "download" gets the service port.
    int port = std::string(host) == "folder"     ? folderPort_
               : std::string(host) == "download" ? downloadPort_
                                                 : servicePort_;
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

std::string StandinProcess::ftpHost() const { return "127.0.0.1:" + std::to_string(ftpPort_); }

QJsonDocument StandinProcess::control(const std::string& method, const std::string& pathAndQuery,
                                      const std::string& jsonBody) const {
    // An engine of its own: the control calls carry no cookie of the client's.
    net::RequestEngine engine;
    // substr(1) drops the leading "/" because the base URL already ends in one, so pathAndQuery
    // must start with "/".
    std::string answer = engine.SendHttpRequest(baseUrl("service") + pathAndQuery.substr(1), method,
                                                "", nullptr, jsonBody);
    return QJsonDocument::fromJson(QByteArray::fromStdString(answer));
}

}  // namespace corvale::qt::testing
