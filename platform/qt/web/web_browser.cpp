#include "platform/qt/web/web_browser.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <optional>

#include "platform/qt/web/cookie_bridge.h"

namespace corvale::qt {

namespace {

// Hands the engine's cookies to the browser before every navigation, so a page opened after a
// sign-in by the program's own requests is signed in too.
class BrowserPage : public QWebEnginePage {
public:
    BrowserPage(QWebEngineProfile* profile, QObject* parent, std::function<void()> beforeNavigation)
        : QWebEnginePage(profile, parent), beforeNavigation_(std::move(beforeNavigation)) {}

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
