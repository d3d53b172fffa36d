// The floor of the start-up figure: a minimal Qt 6 Widgets program that shows one window.
// Usage: minimal_window [TITLE]

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("minimal"));
    window.resize(400, 300);
    window.show();
    return application.exec();
}
