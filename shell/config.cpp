#include "shell/config.h"

#include <cstdlib>

#include "text/charset.h"

namespace corvale::shell {
namespace {

// The environment's value (converted to GBK) when the variable is set and not empty, else the
// build's default. A value with no GBK form is taken as it is.
std::string Setting(const char* variable, const char* buildDefault) {
    const char* value = std::getenv(variable);
    if (value == nullptr || value[0] == '\0') {
        return buildDefault;
    }
    bool ok = false;
    std::string gbk = text::FromUtf8(value, &ok);
    return ok ? gbk : std::string(value);
}

std::string WithTrailingSlash(std::string url) {
    if (!url.ends_with('/')) {
        url += '/';
    }
    return url;
}

}  // namespace

Config Config::fromEnvironment() {
    Config config;
    config.serviceBaseUrl =
        WithTrailingSlash(Setting("CORVALE_SERVICE_URL", CORVALE_DEFAULT_SERVICE_URL));
    config.folderBaseUrl =
        WithTrailingSlash(Setting("CORVALE_FOLDER_URL", CORVALE_DEFAULT_FOLDER_URL));
    config.downloadBaseUrl =
        WithTrailingSlash(Setting("CORVALE_DOWNLOAD_URL", CORVALE_DEFAULT_DOWNLOAD_URL));
    config.ftpHost = Setting("CORVALE_FTP_HOST", CORVALE_DEFAULT_FTP_HOST);
    config.ftpUser = Setting("CORVALE_FTP_USER", CORVALE_DEFAULT_FTP_USER);
    config.ftpPassword = Setting("CORVALE_FTP_PASSWORD", CORVALE_DEFAULT_FTP_PASSWORD);
    config.version = CORVALE_VERSION_TEXT;
    return config;
}

}  // namespace corvale::shell
