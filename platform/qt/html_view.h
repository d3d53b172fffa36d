#pragma once
// HTML views: a web page at an address, or a local HTML file. On Qt WebEngine when the build has
// it, sharing cookies with the request engine; otherwise a plain text browser stands in, which
// shows local files and only names a web address. Window thread only.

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

// What a view loads for an address held by the program (GBK): an http(s) address as the bytes
// it names (bytes beyond ASCII percent-encoded as they are), "file:" and plain paths as local
// files. An empty address, or a path that is not clean GBK, gives an empty URL (a blank page).
QUrl AddressUrl(std::string_view gbkAddress);

class HtmlView : public QWidget {
public:
    HtmlView(BrowserHost& host, QWidget* parent);
    ~HtmlView() override;

    void setAddress(std::string_view gbkAddress);
    QUrl address() const { return address_; }
    // The widget that shows the page (a web view or the stand-in text browser). A web view is
    // made at the first address or the first showing of the view: nullptr until then.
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

// What all HTML views of the process share: one private web profile (nothing is kept on disk)
// whose cookies are exchanged with the request engine. Created before the first view, destroyed
// after the last.
class BrowserHost {
public:
    explicit BrowserHost(net::RequestEngine* cookieEngine);
    ~BrowserHost();
    BrowserHost(const BrowserHost&) = delete;
    BrowserHost& operator=(const BrowserHost&) = delete;

    static bool HasWebEngine();

private:
    friend class HtmlView;
    struct Impl;
    // Created with the first view, so a program without HTML views never starts a browser.
    Impl& impl();

    net::RequestEngine* cookieEngine_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvale::qt
