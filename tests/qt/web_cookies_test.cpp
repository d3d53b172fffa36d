// Cookies change form between the request engine and the browser's store: domains with and
// without the leading dot, host-only cookies that name their host, session and dated cookies.

#include <gtest/gtest.h>

#include <QDateTime>
#include <vector>

#include "platform/qt/web/cookie_bridge.h"

namespace corvale::qt {
namespace {

TEST(WebCookies, CookiesChangeFormBetweenTheEngineAndTheBrowser) {
    struct Case {
        net::Cookie engine;
        QString browserDomain;
    };
    const std::vector<Case> cases = {
        {{"127.0.0.1", "/", "PHPSESSID", "abc", true, false, 0}, ""},
        {{"example.com", "/sc", "zh", "k1", false, false, 0}, ".example.com"},
        {{"example.com", "/", "s", "v=1", true, true, 2000000000}, ""},
    };
    for (const Case& c : cases) {
        QNetworkCookie browser = BrowserCookie(c.engine);
        EXPECT_EQ(browser.domain(), c.browserDomain);
        EXPECT_EQ(browser.path().toStdString(), c.engine.path);
        EXPECT_EQ(browser.isSecure(), c.engine.secure);
        EXPECT_EQ(browser.isSessionCookie(), c.engine.expires == 0);
        EXPECT_EQ(CookieOrigin(c.engine).host().toStdString(), c.engine.domain);
        // As the browser reports a cookie back: host-only cookies name their host.
        if (c.engine.hostOnly) browser.setDomain(QString::fromStdString(c.engine.domain));
        net::Cookie back = EngineCookie(browser);
        EXPECT_EQ(back.domain, c.engine.domain);
        EXPECT_EQ(back.hostOnly, c.engine.hostOnly);
        EXPECT_EQ(back.path, c.engine.path);
        EXPECT_EQ(back.name, c.engine.name);
        EXPECT_EQ(back.value, c.engine.value);
        EXPECT_EQ(back.expires, c.engine.expires);
    }
}

}  // namespace
}  // namespace corvale::qt
