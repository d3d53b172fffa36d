#pragma once
// HTML views: a web page at an address, or a local HTML file. On Qt WebEngine (the web browser
// library, loaded with the first view that is shown), sharing cookies with the request engine;
// where the build or the machine lacks it, a plain text browser stands in, which shows local
// files and only names a web address. Window thread only.

#include <QUrl>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

namespace corvale::net {
class RequestEngine;
}

namespace corvale::qt {

class BrowserHost;
class WebBrowser;

// What a view loads for an address held by the program (GBK): an http(s) address as the bytes
// it names (bytes beyond ASCII percent-encoded as they are), "file:" and plain paths as local
// files. An empty address, or a path that is not clean GBK, gives an empty URL (a blank page).
// A local file is a page the program wrote, in its own charset: it is shown as GBK whatever
// charset its text declares (the profile page keeps the meta tag of the UTF-8 it came in).
QUrl AddressUrl(std::string_view gbkAddress);

class HtmlView : public QWidget {
public:
    HtmlView(BrowserHost& host, QWidget* parent);
    ~HtmlView() override;

    void setAddress(std::string_view gbkAddress);
    QUrl address() const { return address_; }
    // The widget that shows the page (a web view or the stand-in text browser), made at the
    // first address or the first showing of the view: nullptr until then.
    QWidget* content() const { return content_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ensureContent();

    BrowserHost& host_;
    QWidget* content_ = nullptr;
    QUrl address_;
};

// What all HTML views of the process share: one web browser, whose cookies are exchanged with
// the request engine. Created before the first view, destroyed after the last.
class BrowserHost {
public:
    explicit BrowserHost(net::RequestEngine* cookieEngine);
    ~BrowserHost();
    BrowserHost(const BrowserHost&) = delete;
    BrowserHost& operator=(const BrowserHost&) = delete;

    // The web browser, loaded at the first call, so a program without HTML views never starts
    // one. nullptr when the build has no WebEngine or the browser library cannot be loaded.
    WebBrowser* browser();

private:
    net::RequestEngine* cookieEngine_;
    bool tried_ = false;
    std::unique_ptr<WebBrowser> browser_;
};

}  // namespace corvale::qt
