/*
 * Runs the Qt desktop front end. It builds the application, attaches a desktop front end to ui
 * and, when CORVALE_QT_SCRIPT names a file, starts a command script. It then runs the start window
 * and tears everything down in reverse order.
 */
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/qt/application.h"
#include "platform/qt/desktop_frontend.h"
#include "platform/qt/qt_frontend.h"
#include "platform/qt/script.h"

namespace corvale::qt {

int Run(gui::Ui& ui, const std::string& startWindow, int& argc, char** argv,
        const RunOptions& options) {
    PrepareApplication();
    QApplication app(argc, argv);
    SetUpApplication(app);

    int code = 0;
    {
        DesktopFrontend frontend(ui, options.cookieEngine);
        ui.attach(frontend);
        std::unique_ptr<ScriptRunner> script;
        if (const char* path = std::getenv("CORVALE_QT_SCRIPT"); path && *path) {
            std::string error;
            script = ScriptRunner::Load(ui, frontend, path, &error);
            if (script) {
                script->start();
            } else {
                std::fprintf(stderr, "corvale: script %s: %s\n", path, error.c_str());
            }
        }
        code = ui.run(startWindow);
        // The runner holds references to ui and the front end, and its pending timer steps die
        // with it, so it is dropped before detaching and before the front end leaves scope.
        script.reset();
        // Workers still running reach no front end from here on.
        ui.detach();
    }
    return code;
}

}  // namespace corvale::qt
