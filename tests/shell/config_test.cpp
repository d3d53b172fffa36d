#include "shell/config.h"

#include <gtest/gtest.h>

#include "tests/platform/desktop_test_support.h"

namespace corvale::shell {
namespace {

using testing::ScopedEnv;

// Tests pick variables by index, from 0 (service URL) to 5 (FTP password).
const char* const kVariables[] = {"CORVALE_SERVICE_URL",  "CORVALE_FOLDER_URL",
                                  "CORVALE_DOWNLOAD_URL", "CORVALE_FTP_HOST",
                                  "CORVALE_FTP_USER",     "CORVALE_FTP_PASSWORD"};

TEST(Config, BuildDefaultsEndUrlsWithSlash) {
    ScopedEnv service(kVariables[0], std::nullopt);
    ScopedEnv folder(kVariables[1], std::nullopt);
    ScopedEnv download(kVariables[2], "");  // empty counts as unset
    const Config config = Config::fromEnvironment();
    for (const std::string& url :
         {config.serviceBaseUrl, config.folderBaseUrl, config.downloadBaseUrl}) {
        EXPECT_TRUE(url.starts_with("http://")) << url;
        EXPECT_TRUE(url.ends_with("/")) << url;
    }
    EXPECT_FALSE(config.version.empty());
}

TEST(Config, EnvironmentOverridesEachValue) {
    ScopedEnv service(kVariables[0], "http://127.0.0.1:9001");
    ScopedEnv folder(kVariables[1], "http://127.0.0.1:9002/");
    ScopedEnv download(kVariables[2], "http://[::1]:9003/dl");
    ScopedEnv host(kVariables[3], "127.0.0.1:2121");
    ScopedEnv user(kVariables[4], "uploader");
    ScopedEnv password(kVariables[5], "p/w");
    const Config config = Config::fromEnvironment();
    // The service URL was given without a slash and the folder URL with one; both must end in
    // exactly one slash, and the download path /dl becomes /dl/.
    EXPECT_EQ(config.serviceBaseUrl, "http://127.0.0.1:9001/");
    EXPECT_EQ(config.folderBaseUrl, "http://127.0.0.1:9002/");
    EXPECT_EQ(config.downloadBaseUrl, "http://[::1]:9003/dl/");
    // The FTP host keeps its port, and the password keeps its slash unchanged.
    EXPECT_EQ(config.ftpHost, "127.0.0.1:2121");
    EXPECT_EQ(config.ftpUser, "uploader");
    EXPECT_EQ(config.ftpPassword, "p/w");
}

}  // namespace
}  // namespace corvale::shell
