#pragma once
// The client's configuration for desktop tests that show its windows without a service behind
// them: addresses where nothing answers.

#include "shell/config.h"

namespace corvale::qt::testing {

inline shell::Config ClientTestConfig() {
    shell::Config config;
    config.serviceBaseUrl = "http://127.0.0.1:1/";
    config.folderBaseUrl = "http://127.0.0.1:2/";
    config.downloadBaseUrl = "http://127.0.0.1:3/";
    config.ftpHost = "127.0.0.1:4";
    config.ftpUser = "uplink";
    config.ftpPassword = "Tq8wLmZr3VxKp2Nd";
    config.version = "55";
    return config;
}

}  // namespace corvale::qt::testing
