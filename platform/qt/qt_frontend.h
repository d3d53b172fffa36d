#pragma once
// The Qt 6 desktop front end's entry point: shows a program's windows as real Qt windows.
// This header includes no Qt header, so program entries can call it without depending on Qt.

#include <string>

#include "platform/gui/ui.h"

namespace corvale::net {
class RequestEngine;
}

namespace corvale::qt {

struct RunOptions {
    // The HTML views exchange cookies with this engine's store in both directions, so a sign-in
    // done in a web page is seen by the program's own requests and the other way round. nullptr:
    // the views keep their cookies to themselves. Must outlive Run().
    net::RequestEngine* cookieEngine = nullptr;
};

// Main thread (it becomes the window thread): creates the Qt application from argc/argv (Qt
// removes the options it knows), attaches the front end to ui, creates and shows startWindow and
// runs until it is destroyed. Returns the exit code; ui is detached from the front end again
// before Run returns. ui.exitProcess(code) ends the process from anywhere.
//
// The environment variable CORVALE_QT_SCRIPT may name a file of commands run on the window
// thread once the start window is up (see platform/qt/script.h): the demo tour uses it.
int Run(gui::Ui& ui, const std::string& startWindow, int& argc, char** argv,
        const RunOptions& options = {});

}  // namespace corvale::qt
