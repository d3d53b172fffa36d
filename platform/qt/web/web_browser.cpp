#include "platform/qt/web/web_browser.h"

#include <QLocale>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <optional>

#include "platform/qt/web/cookie_bridge.h"

namespace corvale::qt {

namespace {

// Whether a failed load means the address could not be reached (no connection, no such host, a
// broken answer or certificate), rather than a load stopped or replaced, or an error page that
// the server itself sent.
bool CouldNotReach(const QWebEngineLoadingInfo& info) {
    switch (info.errorDomain()) {
        case QWebEngineLoadingInfo::ConnectionErrorDomain:
        case QWebEngineLoadingInfo::CertificateErrorDomain:
        case QWebEngineLoadingInfo::HttpErrorDomain:
        case QWebEngineLoadingInfo::DnsErrorDomain:
            return true;
        default:
            return false;
    }
}

// The page shown instead of the browser's own when an address cannot be reached, with a link
// that loads the address again.
QString UnreachablePage(const QUrl& url) {
    const QString address = url.toString(QUrl::FullyEncoded).toHtmlEscaped();
    return QString::fromUtf8(
               "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
               "<title>无法打开网页</title></head>"
               "<body style=\"font-family: sans-serif; margin: 24px; color: #333;\">"
               "<h3>无法打开网页</h3>"
               "<p>连接服务器失败，请检查网络连接后再试。</p>"
               "<p style=\"color: #888; word-break: break-all;\">%1</p>"
               "<p><a href=\"%1\">重试</a></p></body></html>")
        .arg(address);
}

// Hands the engine's cookies to the browser before every navigation, so a page opened after a
// sign-in by the program's own requests is signed in too. An address it cannot reach shows a
// page of the program's own.
class BrowserPage : public QWebEnginePage {
public:
    BrowserPage(QWebEngineProfile* profile, QObject* parent, std::function<void()> beforeNavigation)
        : QWebEnginePage(profile, parent), beforeNavigation_(std::move(beforeNavigation)) {
        connect(this, &QWebEnginePage::loadingChanged, this,
                [this](const QWebEngineLoadingInfo& info) {
                    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
                        CouldNotReach(info)) {
                        setHtml(UnreachablePage(info.url()), info.url());
                    }
                });
    }

protected:
    bool acceptNavigationRequest(const QUrl&, NavigationType, bool) override {
        beforeNavigation_();
        return true;
    }

private:
    std::function<void()> beforeNavigation_;
};

class WebEngineBrowser : public WebBrowser {
public:
    explicit WebEngineBrowser(const EngineCookies* cookies) : profile_(new QWebEngineProfile()) {
        // Pages in the program's language, "zh-CN,zh" (the browser's own texts follow the
        // default locale by themselves).
        const QString language = QLocale().name().replace(QLatin1Char('_'), QLatin1Char('-'));
        profile_->setHttpAcceptLanguage(language + QStringLiteral(",zh"));
        if (cookies) bridge_.emplace(*cookies, *profile_->cookieStore());
    }
    ~WebEngineBrowser() override {
        bridge_.reset();
        delete profile_;
    }

    QWidget* createView(QWidget* parent) override {
        auto* view = new QWebEngineView(parent);
        view->setPage(new BrowserPage(profile_, view, [this] { pushCookies(); }));
        return view;
    }

    void load(QWidget* view, const QUrl& url) override {
        pushCookies();
        static_cast<QWebEngineView*>(view)->setUrl(url);
    }

    void loadPage(QWidget* view, const QByteArray& page, const QByteArray& charset,
                  const QUrl& baseUrl) override {
        pushCookies();
        // The type's charset is the page's transport charset, which a meta tag does not override.
        static_cast<QWebEngineView*>(view)->setContent(page, "text/html;charset=" + charset,
                                                       baseUrl);
    }

private:
    void pushCookies() {
        if (bridge_) bridge_->pushToBrowser();
    }

    QWebEngineProfile* profile_;  // off the record: nothing is written to disk
    std::optional<CookieBridge> bridge_;
};

}  // namespace

}  // namespace corvale::qt

extern "C" corvale::qt::WebBrowser* corvale_new_web_browser(
    const corvale::qt::EngineCookies* cookies) {
    return new corvale::qt::WebEngineBrowser(cookies);
}
