// The floor of the start-up figure: a minimal Qt 6 Widgets program that shows one window.
// Usage: minimal_window [TITLE]
//
// Built a second time as minimal_window_text, with what any window of the client pays for
// beyond that: the libraries the client loads (libcurl, OpenSSL's libcrypto, Boost.Regex, and
// what they pull in) with libcurl set up, and one label of Chinese text in the client's font,
// laid out as the client lays out its labels. The gap between the two programs is the cost of
// those; the gap from the second one to the client is the client's own work.

#include <QApplication>
#include <QWidget>

#ifdef MINIMAL_WINDOW_TEXT
#include <curl/curl.h>
#include <openssl/crypto.h>

#include <QFont>
#include <QLabel>
#include <boost/regex.hpp>
#endif

int main(int argc, char** argv) {
#ifdef MINIMAL_WINDOW_TEXT
    curl_global_init(CURL_GLOBAL_ALL);
    OPENSSL_init_crypto(0, nullptr);
    const boost::regex pattern("a.*?b");
#endif
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("minimal"));
    window.resize(400, 300);
#ifdef MINIMAL_WINDOW_TEXT
    QFont font(QStringList{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Sans Serif")});
    font.setPixelSize(12);
    QApplication::setFont(font);
    auto* label = new QLabel(&window);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setText(QString::fromUtf8(
        "<p style=\"margin:0; line-height:13px; -qt-line-height-type:fixed;\">请先登录</p>"));
    label->setGeometry(10, 10, 200, 20);
#endif
    window.show();
    return application.exec();
}
