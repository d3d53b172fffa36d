/*
 * Converts cookies between the request engine's net::Cookie and Qt WebEngine's QNetworkCookie and
 * keeps both stores in step. Cookies the browser adds or removes are imported into the engine as
 * the store reports them. pushToBrowser copies the engine's cookies into the browser store.
 * browserValues_ holds the value the browser is known to have for each domain, path and name, so
 * pushToBrowser skips a cookie whose value is unchanged.
 */
#include "platform/qt/web/cookie_bridge.h"

#include <QDateTime>
#include <QWebEngineCookieStore>

namespace corvale::qt {

namespace {
// The engine deletes its cookie of the same domain, path and name when it imports an expired one.
constexpr long long kLongAgo = 1;
}  // namespace

net::Cookie EngineCookie(const QNetworkCookie& cookie) {
    net::Cookie out;
    QString domain = cookie.domain().toLower();
    out.hostOnly = !domain.startsWith(QLatin1Char('.'));
    if (!out.hostOnly) domain.remove(0, 1);
    out.domain = domain.toStdString();
    // An empty path becomes "/", the same default BrowserCookie applies going back, so a cookie
    // keeps one key both ways.
    out.path = cookie.path().isEmpty() ? std::string("/") : cookie.path().toStdString();
    out.name = cookie.name().toStdString();
    out.value = cookie.value().toStdString();
    out.secure = cookie.isSecure();
    // 0 marks a session cookie on the engine side; BrowserCookie then sets no expiry date.
    out.expires = cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
    return out;
}

QNetworkCookie BrowserCookie(const net::Cookie& cookie) {
    QNetworkCookie out(QByteArray::fromStdString(cookie.name),
                       QByteArray::fromStdString(cookie.value));
    // A host-only cookie gets no domain, and the store ties it to the origin passed with it in
    // setCookie.
    if (!cookie.hostOnly) out.setDomain(QLatin1Char('.') + QString::fromStdString(cookie.domain));
    out.setPath(QString::fromStdString(cookie.path.empty() ? "/" : cookie.path));
    out.setSecure(cookie.secure);
    if (cookie.expires != 0) {
        out.setExpirationDate(QDateTime::fromSecsSinceEpoch(cookie.expires));
    }
    return out;
}

QUrl CookieOrigin(const net::Cookie& cookie) {
    QUrl origin;
    // The scheme follows secure so that a secure cookie is set for an https origin.
    origin.setScheme(cookie.secure ? QStringLiteral("https") : QStringLiteral("http"));
    origin.setHost(QString::fromStdString(cookie.domain));
    origin.setPath(QStringLiteral("/"));
    return origin;
}

// Value, secure flag and expiry are left out: a cookie with the same key replaces the earlier one.
CookieBridge::Key CookieBridge::KeyOf(const net::Cookie& cookie) {
    return {cookie.domain, cookie.path, cookie.name};
}

CookieBridge::CookieBridge(EngineCookies engine, QWebEngineCookieStore& store)
    : engine_(std::move(engine)), store_(store) {
    // The store is the connection context, so these lambdas capture this and must be disconnected
    // before the bridge goes away.
    QObject::connect(&store_, &QWebEngineCookieStore::cookieAdded, &store_,
                     [this](const QNetworkCookie& added) {
                         net::Cookie cookie = EngineCookie(added);
                         browserValues_[KeyOf(cookie)] = cookie.value;
                         engine_.import(cookie);
                     });
    QObject::connect(&store_, &QWebEngineCookieStore::cookieRemoved, &store_,
                     [this](const QNetworkCookie& removed) {
                         // Also reported for a cookie about to be replaced; its replacement is
                         // added right after and imported in turn.
                         net::Cookie cookie = EngineCookie(removed);
                         browserValues_.erase(KeyOf(cookie));
                         // Expires at one second past the epoch, so the engine deletes its copy on
                         // import.
                         cookie.expires = kLongAgo;
                         engine_.import(cookie);
                     });
}

// Removes every connection from the store whose receiver is the store, both lambdas included, so
// later reports never reach a destroyed bridge.
CookieBridge::~CookieBridge() { QObject::disconnect(&store_, nullptr, &store_, nullptr); }

void CookieBridge::pushToBrowser() {
    for (const net::Cookie& cookie : engine_.all()) {
        auto known = browserValues_.find(KeyOf(cookie));
        // Skipped when the browser already holds this value under the same key.
        if (known != browserValues_.end() && known->second == cookie.value) continue;
        // Recorded now: the browser's report of it comes later and must not count as news.
        browserValues_[KeyOf(cookie)] = cookie.value;
        store_.setCookie(BrowserCookie(cookie), CookieOrigin(cookie));
    }
}

}  // namespace corvale::qt
