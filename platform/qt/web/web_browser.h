#pragma once
// The browser behind the HTML views, on Qt WebEngine. It is a library of its own that the front
// end loads when it makes its first web view: loading WebEngine costs more than showing the
// first window does, and a program that never shows a web page never pays for it.
//
// The library holds all that touches WebEngine; the front end sees only this header.

#include <QUrl>
#include <functional>
#include <vector>

#include "net/cookie.h"

class QWidget;

namespace corvale::qt {

// The request engine's cookie store, as the browser exchanges cookies with it.
struct EngineCookies {
    std::function<std::vector<net::Cookie>()> all;
    std::function<void(const net::Cookie&)> import;
};

// Window thread only. Views it made must be destroyed before it.
class WebBrowser {
public:
    virtual ~WebBrowser() = default;
    // A web view under parent, on the browser's private profile (nothing is kept on disk).
    virtual QWidget* createView(QWidget* parent) = 0;
    // Hands the engine's cookies to the browser, then loads url in a view made by createView.
    virtual void load(QWidget* view, const QUrl& url) = 0;
    // The same for a page whose bytes the program holds (at most 2 MB), read in `charset`
    // whatever the page's own meta tag says; relative links resolve against baseUrl.
    virtual void loadPage(QWidget* view, const QByteArray& page, const QByteArray& charset,
                          const QUrl& baseUrl) = 0;
};

}  // namespace corvale::qt

// The library's entry point. cookies may be null: no cookies are exchanged. The browser keeps a
// copy of *cookies; what its functions reach must outlive the browser.
extern "C" corvale::qt::WebBrowser* corvale_new_web_browser(
    const corvale::qt::EngineCookies* cookies);
