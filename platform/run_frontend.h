#pragma once
// Runs a program's start window on the front end chosen on its command line
// (--frontend=headless|qt) or by CORVALE_FRONTEND: the one place the client and the companion
// downloader share for it. Include it only from a program's entry, which links both front ends;
// CORVALE_HAVE_QT tells whether the Qt front end is linked.

#include <cstdio>
#include <string>

#include "net/request_engine.h"
#include "platform/gui/frontend_options.h"
#include "platform/gui/ui.h"
#include "platform/headless/headless.h"

#ifdef CORVALE_HAVE_QT
#include "platform/qt/qt_frontend.h"
#endif

namespace corvale::platform {

// Window thread (the caller's): runs until the program ends and returns its exit code.
// cookieEngine: the request engine whose cookies the HTML views share (nullptr: none).
inline int RunChosenFrontend(gui::Ui& ui, const std::string& startWindow,
                             const gui::FrontendOptions& options, int argc, char** argv,
                             const char* programName,
                             net::RequestEngine* cookieEngine = nullptr) {
    if (options.kind == gui::FrontendKind::Headless) {
        headless::Options headless;
        headless.manualTimers = options.manualTimers;
        return headless::Run(ui, startWindow, headless);
    }
#ifdef CORVALE_HAVE_QT
    return qt::Run(ui, startWindow, argc, argv, {.cookieEngine = cookieEngine});
#else
    std::fprintf(stderr, "%s: built without the Qt front end; use --frontend=headless\n",
                 programName);
    return 2;
#endif
}

}  // namespace corvale::platform
