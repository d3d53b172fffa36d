#include "platform/qt/application.h"

#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <cstdlib>

namespace corvale::qt {

namespace {
// The design's controls were laid out for a 12-pixel CJK font.
constexpr int kFontPixels = 12;
}  // namespace

void PrepareApplication() {
    if (::geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) {
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    }
}

void SetUpApplication(QApplication& app) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringList{QStringLiteral("Noto Sans CJK SC"),
                           QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Sans Serif")});
    font.setPixelSize(kFontPixels);
    QApplication::setFont(font);
    app.setQuitOnLastWindowClosed(false);
}

}  // namespace corvale::qt
