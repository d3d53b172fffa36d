#pragma once
// Cookies shared between the HTML views (Qt WebEngine's cookie store) and the request engine's
// store, in both directions: a cookie a web page receives is imported into the engine at once,
// and before a view navigates, the engine's cookies that the browser does not hold with the same
// value are handed to the browser. Window thread only (the cookie store's signals arrive there).

#include <QNetworkCookie>
#include <QUrl>
#include <map>
#include <string>
#include <tuple>

#include "platform/qt/web/web_browser.h"

class QWebEngineCookieStore;

namespace corvale::qt {

// The engine's form of a browser cookie: the domain without its leading dot, host-only unless
// the browser's domain starts with a dot, 0 expiry for a session cookie.
net::Cookie EngineCookie(const QNetworkCookie& cookie);
// The browser's form of an engine cookie, and the origin to hand with it (a host-only cookie has
// no domain of its own and takes the origin's host).
QNetworkCookie BrowserCookie(const net::Cookie& cookie);
QUrl CookieOrigin(const net::Cookie& cookie);

class CookieBridge {
public:
    // The store must outlive the bridge.
    CookieBridge(EngineCookies engine, QWebEngineCookieStore& store);
    ~CookieBridge();
    CookieBridge(const CookieBridge&) = delete;
    CookieBridge& operator=(const CookieBridge&) = delete;

    // Engine -> browser: the engine's cookies the browser has not reported with the same value.
    void pushToBrowser();

private:
    using Key = std::tuple<std::string, std::string, std::string>;  // domain, path, name
    static Key KeyOf(const net::Cookie& cookie);

    EngineCookies engine_;
    QWebEngineCookieStore& store_;
    std::map<Key, std::string> browserValues_;  // what the browser holds, as it reported
};

}  // namespace corvale::qt
