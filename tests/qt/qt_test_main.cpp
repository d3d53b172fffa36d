// The desktop tests' main: a private X server (with a window manager where the tests ask for
// one), then the Qt application as the program sets it up, then the tests (on this thread, which
// is the window thread).

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <optional>

#include "platform/qt/application.h"
#include "window_manager.h"
#include "xvfb_display.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();  // listing needs no display

    corvale::qt::testing::XvfbDisplay display;
    if (display.display().empty()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
#ifdef CORVALE_QT_TEST_WINDOW_MANAGER
    corvale::qt::testing::WindowManager windowManager;
    if (!windowManager.running()) return 1;
#endif
    corvale::qt::PrepareApplication();
    QApplication app(argc, argv);
    corvale::qt::SetUpApplication(app);
    return RUN_ALL_TESTS();
}
