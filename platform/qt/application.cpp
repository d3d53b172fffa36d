#include "platform/qt/application.h"

#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

namespace corvale::qt {

namespace {
// The design's controls were laid out for a 12-pixel CJK font.
constexpr int kFontPixels = 12;

// Every text of the program is Chinese, so Qt's own texts (standard buttons, file dialogs,
// context menus, and the web pages' menus, buttons and error pages) are too: in the member's
// Chinese locale, or in simplified Chinese when the member's locale is not Chinese.
QLocale ProgramLocale() {
    QLocale system = QLocale::system();
    if (system.language() == QLocale::Chinese) return system;
    return QLocale(QLocale::Chinese, QLocale::China);
}

void LoadQtTranslations(QApplication& app, const QLocale& locale) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : {"qtbase", "qtwebengine"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(locale, QString::fromLatin1(catalogue), QStringLiteral("_"), folder)) {
            QApplication::installTranslator(translator);
        } else {
            std::fprintf(stderr, "corvale: no %s translation for %s in %s\n", catalogue,
                         locale.name().toUtf8().constData(), folder.toUtf8().constData());
            delete translator;
        }
    }
}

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
    // The web browser, loaded later, takes its language from the default locale too.
    QLocale locale = ProgramLocale();
    QLocale::setDefault(locale);
    LoadQtTranslations(app, locale);
    app.setQuitOnLastWindowClosed(false);
}

}  // namespace corvale::qt
