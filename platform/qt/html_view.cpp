#include "platform/qt/html_view.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFile>
#include <QOpenGLContext>
#include <QTextBrowser>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "net/request_engine.h"
#include "platform/qt/gbk_text.h"
#include "platform/qt/web/web_browser.h"
#include "text/support_log.h"

// Qt's global OpenGL context, which the contexts of web pages share (exported by Qt GUI, and
// declared the same way by WebEngine itself).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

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

// The largest page a web view takes as content rather than from its address.
constexpr qint64 kMaxPageBytes = 2 * 1024 * 1024;

// A local page's bytes; nothing when it cannot be read or is too large to hand over whole.
std::optional<QByteArray> ReadLocalPage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPageBytes) return std::nullopt;
    QByteArray page = file.read(kMaxPageBytes + 1);
    if (page.size() > kMaxPageBytes) return std::nullopt;
    return page;
}

QUrl LocalFileUrl(std::string_view gbkPath) {
    std::optional<std::string> path = FileSystemPath(gbkPath);
    if (!path || path->empty()) return {};
    return QUrl::fromLocalFile(QString::fromStdString(*path));
}

#ifdef CORVALE_WEB_BROWSER_LIBRARY

QOpenGLContext* sharedContext = nullptr;

void DeleteSharedContext() {
    qt_gl_set_global_share_context(nullptr);
    delete sharedContext;
    sharedContext = nullptr;
}

// WebEngine draws its pages with OpenGL contexts that share one global context. Qt would make
// that context while the application starts, costing the first window some 50 ms even when no
// web page is ever shown; it is made here instead, before the browser library is loaded.
void ShareOpenGLContexts() {
    if (qt_gl_global_share_context()) return;
    // Qt warns that the attribute belongs before the application: the context it stands for is
    // made right here, as the application would have made it.
    QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(previous);
    sharedContext = new QOpenGLContext();
    sharedContext->setFormat(QSurfaceFormat::defaultFormat());
    sharedContext->create();
    qt_gl_set_global_share_context(sharedContext);
    qAddPostRoutine(DeleteSharedContext);
}

using NewWebBrowser = WebBrowser* (*)(const EngineCookies*);

// The browser library of an installed program lies in its private library folder, found from
// the program's own file, wherever the program was installed or moved with it; a program run
// from the build folder (and every test there) takes the one the build made.
std::string WebBrowserLibraryPath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path installed =
            (program.parent_path() / CORVALE_WEB_BROWSER_FROM_PROGRAM).lexically_normal();
        if (std::filesystem::exists(installed, error)) return installed.string();
    }
    return CORVALE_WEB_BROWSER_LIBRARY;
}

std::unique_ptr<WebBrowser> LoadWebBrowser(net::RequestEngine* cookieEngine) {
    ShareOpenGLContexts();
    // Never closed: WebEngine cannot be unloaded.
    const std::string path = WebBrowserLibraryPath();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto create = library ? reinterpret_cast<NewWebBrowser>(dlsym(library, "corvale_new_web_browser"))
                          : nullptr;
    if (!create) {
        const std::string why = "web pages are shown as plain text: " + std::string(dlerror());
        std::fprintf(stderr, "corvale: %s\n", why.c_str());
        supportlog::Error("web", why);
        return nullptr;
    }
    if (!cookieEngine) return std::unique_ptr<WebBrowser>(create(nullptr));
    EngineCookies cookies{[cookieEngine] { return cookieEngine->exportCookies(); },
                          [cookieEngine](const net::Cookie& c) { cookieEngine->importCookie(c); }};
    return std::unique_ptr<WebBrowser>(create(&cookies));
}

#else

std::unique_ptr<WebBrowser> LoadWebBrowser(net::RequestEngine*) { return nullptr; }

#endif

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

HtmlView::HtmlView(BrowserHost& host, QWidget* parent) : QWidget(parent), host_(host) {}

HtmlView::~HtmlView() {
    // A web page must go before the browser it belongs to, which may be deleted soon after.
    delete content_;
}

// A web view starts the browser: its library, its processes, and its set-up on the window
// thread. Made at the first address, or when the view is first shown, views nobody has looked
// at yet cost nothing: made with their windows, they kept the client's first window waiting.
void HtmlView::ensureContent() {
    if (content_) return;
    if (WebBrowser* browser = host_.browser()) {
        content_ = browser->createView(this);
    } else {
        auto* standIn = new QTextBrowser(this);
        standIn->setOpenLinks(false);
        content_ = standIn;
    }
    content_->setGeometry(rect());
    content_->show();
}

void HtmlView::setAddress(std::string_view gbkAddress) {
    address_ = AddressUrl(gbkAddress);
    if (address_.isEmpty() && !content_) return;  // blank until shown or given a page
    ensureContent();
    // Read anew at every pointing: the file may have been written anew.
    const std::optional<QByteArray> page =
        address_.isLocalFile() ? ReadLocalPage(address_.toLocalFile()) : std::nullopt;
    if (WebBrowser* browser = host_.browser()) {
        if (page) {
            browser->loadPage(content_, *page, "GBK", address_);
        } else {
            browser->load(content_, address_.isEmpty() ? QUrl("about:blank") : address_);
        }
        return;
    }
    auto* standIn = static_cast<QTextBrowser*>(content_);
    if (page) {
        standIn->setHtml(FromGbk(page->toStdString()));
    } else {
        standIn->setPlainText(address_.toString());
    }
}

void HtmlView::resizeEvent(QResizeEvent*) {
    if (content_) content_->setGeometry(rect());
}

void HtmlView::showEvent(QShowEvent* event) {
    ensureContent();
    QWidget::showEvent(event);
}

BrowserHost::BrowserHost(net::RequestEngine* cookieEngine) : cookieEngine_(cookieEngine) {}

BrowserHost::~BrowserHost() = default;

WebBrowser* BrowserHost::browser() {
    if (!tried_) {
        tried_ = true;
        browser_ = LoadWebBrowser(cookieEngine_);
    }
    return browser_.get();
}

}  // namespace corvale::qt
