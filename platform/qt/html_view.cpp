#include "platform/qt/html_view.h"

#include <QTextBrowser>

#include "platform/qt/gbk_text.h"

#ifdef CORVALE_QT_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "platform/qt/cookie_bridge.h"
#endif

namespace corvale::qt {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

QUrl LocalFileUrl(std::string_view gbkPath) {
    std::optional<std::string> path = FileSystemPath(gbkPath);
    if (!path || path->empty()) return {};
    return QUrl::fromLocalFile(QString::fromStdString(*path));
}

}  // namespace

QUrl AddressUrl(std::string_view gbkAddress) {
    if (gbkAddress.empty()) return {};
    if (StartsWithNoCase(gbkAddress, "file://")) return LocalFileUrl(gbkAddress.substr(7));
    if (StartsWithNoCase(gbkAddress, "http://") || StartsWithNoCase(gbkAddress, "https://")) {
        // The address goes out with the bytes the program put in it; a GBK query stays GBK.
        QByteArray encoded;
        for (unsigned char c : gbkAddress) {
            if (c > 0x7e || c <= 0x20) {
                encoded += '%';
                encoded += QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
            } else {
                encoded += static_cast<char>(c);
            }
        }
        return QUrl::fromEncoded(encoded, QUrl::TolerantMode);
    }
    return LocalFileUrl(gbkAddress);
}

#ifdef CORVALE_QT_WEBENGINE

struct BrowserHost::Impl {
    explicit Impl(net::RequestEngine* engine) : profile(new QWebEngineProfile()) {
        if (engine) bridge = std::make_unique<CookieBridge>(*engine, *profile->cookieStore());
    }
    ~Impl() {
        bridge.reset();
        delete profile;
    }
    void pushCookies() {
        if (bridge) bridge->pushToBrowser();
    }

    QWebEngineProfile* profile;  // off the record: nothing is written to disk
    std::unique_ptr<CookieBridge> bridge;
};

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

}  // namespace

bool BrowserHost::HasWebEngine() { return true; }

HtmlView::HtmlView(BrowserHost& host, QWidget* parent) : QWidget(parent), host_(host) {}

// A web view starts the browser: its processes, and its set-up on the window thread. Made at
// the first address, or when the view is first shown, views nobody has looked at yet cost
// nothing: made with their windows, they kept the client's first window waiting some 300 ms.
void HtmlView::ensureContent() {
    if (content_) return;
    auto* view = new QWebEngineView(this);
    BrowserHost::Impl* impl = &host_.impl();
    view->setPage(new BrowserPage(impl->profile, view, [impl] { impl->pushCookies(); }));
    view->setGeometry(rect());
    view->show();
    content_ = view;
}

HtmlView::~HtmlView() {
    // The page must go before the profile it belongs to, which the host may delete soon after.
    delete content_;
}

void HtmlView::setAddress(std::string_view gbkAddress) {
    address_ = AddressUrl(gbkAddress);
    if (address_.isEmpty() && !content_) return;  // blank until shown or given a page
    ensureContent();
    host_.impl().pushCookies();
    static_cast<QWebEngineView*>(content_)->setUrl(address_.isEmpty() ? QUrl("about:blank")
                                                                      : address_);
}

#else  // a plain text browser stands in

struct BrowserHost::Impl {};

bool BrowserHost::HasWebEngine() { return false; }

HtmlView::HtmlView(BrowserHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    auto* browser = new QTextBrowser(this);
    browser->setOpenLinks(false);
    content_ = browser;
}

HtmlView::~HtmlView() = default;

void HtmlView::ensureContent() {}

void HtmlView::setAddress(std::string_view gbkAddress) {
    address_ = AddressUrl(gbkAddress);
    auto* browser = static_cast<QTextBrowser*>(content_);
    if (address_.isLocalFile()) {
        if (browser->source() == address_) {
            browser->reload();  // pointed at it again: the file may have been written anew
        } else {
            browser->setSource(address_, QTextDocument::HtmlResource);
        }
    } else {
        browser->setPlainText(address_.toString());
    }
}

#endif

void HtmlView::resizeEvent(QResizeEvent*) {
    if (content_) content_->setGeometry(rect());
}

void HtmlView::showEvent(QShowEvent* event) {
    ensureContent();
    QWidget::showEvent(event);
}

BrowserHost::BrowserHost(net::RequestEngine* cookieEngine) : cookieEngine_(cookieEngine) {}

BrowserHost::~BrowserHost() = default;

BrowserHost::Impl& BrowserHost::impl() {
#ifdef CORVALE_QT_WEBENGINE
    if (!impl_) impl_ = std::make_unique<Impl>(cookieEngine_);
#else
    if (!impl_) impl_ = std::make_unique<Impl>();
#endif
    return *impl_;
}

}  // namespace corvale::qt
