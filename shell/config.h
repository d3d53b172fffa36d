#pragma once
// Addresses of the service and the upload account: fixed at build time, overridable from the
// environment (CORVALE_SERVICE_URL, CORVALE_FOLDER_URL, CORVALE_DOWNLOAD_URL, CORVALE_FTP_HOST,
// CORVALE_FTP_USER, CORVALE_FTP_PASSWORD).

#include <string>

namespace corvale::shell {

struct Config {
    std::string serviceBaseUrl;   // "http://host/" — every script path is appended to it
    std::string folderBaseUrl;    // second web host: folder list and folder upload page
    std::string downloadBaseUrl;  // download host used by the companion
    std::string ftpHost;          // preset of 服务器ip编辑框 (may carry ":port")
    std::string ftpUser;          // preset of 用户名编辑框
    std::string ftpPassword;      // preset of 密码编辑框
    std::string version;          // the client's own version text

    // Build-time defaults with the environment's overrides applied.
    static Config fromEnvironment();
};

}  // namespace corvale::shell
