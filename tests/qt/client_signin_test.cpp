// The real client, its operations bound by the event table, on the stand-in service and shown
// by the desktop front end: a member signs in by typing and clicking in the real windows, and by
// the QQ login window, whose web page and the program's own requests share one sign-in.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "desktop_program.h"
#include "net/request_engine.h"
#include "shell/app.h"
#include "shell/config.h"
#include "standin_process.h"
#include "text/charset.h"
#include "ui/client_windows.h"
#include "ui/event_table.h"
#include "window_manager.h"

namespace corvale::qt::testing {
namespace {

using text::Gbk;

// The client as the program entry builds it, pointed at a stand-in of its own and at folders
// of its own.
class ClientOnStandin {
public:
    // Members are built in declaration order: standin_ before config_, which reads its addresses,
    // engine_ before program_, which takes its address, and program_ before app_, which takes
    // program_.ui. Reordering the fields would break this.
    ClientOnStandin()
        : config_(ConfigFor(standin_)),
          program_(ui::ClientWindows(config_), &engine_),
          app_(config_, program_.ui, engine_, FoldersIn(home_)) {
        // Binding needs the finished app_, because the event table ties the windows' events to its
        // operations.
        ui::BindClientEvents(app_);
    }
    // Waits up to 10 s for started workers while the app, engine and front end they use still
    // exist.
    ~ClientOnStandin() { program_.ui.waitForWorkers(10s); }

    StandinProcess& standin() { return standin_; }
    DesktopProgram& program() { return program_; }
    shell::App& app() { return app_; }

    // False both when the front end has no view for win and when the view is hidden.
    bool windowShown(const std::string& win) {
        WindowView* view = program_.frontend.window(win);
        return view && view->isVisible();
    }

private:
    static shell::Config ConfigFor(const StandinProcess& standin) {
        shell::Config config = shell::Config::fromEnvironment();
        config.serviceBaseUrl = standin.baseUrl("service");
        config.folderBaseUrl = standin.baseUrl("folder");
        config.downloadBaseUrl = standin.baseUrl("download");
        config.ftpHost = standin.ftpHost();
        return config;
    }
    // Documents, Desktop and tmp are created inside the temporary home; state is named but left
    // for the app. tmp is set to owner_all, which gives the owner read, write and execute and
    // clears every other bit.
    static shell::Folders FoldersIn(const QTemporaryDir& home) {
        std::filesystem::path root = home.path().toStdString();
        for (const char* sub : {"Documents", "Desktop", "tmp"}) {
            std::filesystem::create_directories(root / sub);
        }
        std::filesystem::permissions(root / "tmp", std::filesystem::perms::owner_all);
        return {root / "Documents", root / "Desktop", root / "tmp", root / "state"};
    }

    StandinProcess standin_;
    QTemporaryDir home_;
    shell::Config config_;
    net::RequestEngine engine_;
    DesktopProgram program_;
    shell::App app_;
};

// Whether this process has loaded Qt WebEngine.
bool WebEngineLoaded() {
    // On Linux, /proc/self/maps lists every file mapped into this process; the WebEngine core
    // library appears there once it is loaded.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libQt6WebEngineCore") != std::string::npos) return true;
    }
    return false;
}

// Null-safe, and it matches whole item texts only.
bool ListShows(QListWidget* list, const QString& text) {
    return list && !list->findItems(text, Qt::MatchExactly).isEmpty();
}

TEST(QtClientSignIn, AMemberSignsInAndOpensAFolderThroughTheRealWindows) {
    ClientOnStandin client;
    ASSERT_TRUE(client.standin().ok());
    DesktopProgram& program = client.program();
    // Each step gives a description, a condition to wait for, and an action to run once the
    // condition holds (nullptr for none).
    client.program().runSteps(
        "main", {
                    {"the login window shows", [&] { return client.windowShown("login"); },
                     [&] {
                         // Web pages come later: their browser is loaded with the first one.
                         EXPECT_FALSE(WebEngineLoaded());
                         QTest::keyClicks(program.widget("login", "编辑框1"), "demo");
                         QTest::keyClicks(program.widget("login", "编辑框2"), "demo123");
                         Click(program.widget("login", "按钮1"));
                     }},
                    {"the main window lists the folders",
                     [&] {
                         // The folder list may fill after the main window shows, so the step waits
                         // for 文档 itself.
                         return !program.ui.exists("login") && client.windowShown("main") &&
                                ListShows(program.widget<QListWidget>("main", "列表框2"), "文档");
                     },
                     [&] {
                         EXPECT_EQ(program.ui.text("main", "标签7"), Gbk("欢迎您回来：demo"));
                         auto* folders = program.widget<QListWidget>("main", "列表框2");
                         QListWidgetItem* folder = folders->findItems("文档", Qt::MatchExactly)[0];
                         program.ui.setCurrentPage("main", "选择夹1", 1);
                         // Item rects are in viewport coordinates, so the click goes to the
                         // viewport at the item's centre.
                         Click(folders->viewport(), Qt::LeftButton,
                               folders->visualItemRect(folder).center());
                     }},
                    {"the folder's files are listed",
                     [&] {
                         return ListShows(program.widget<QListWidget>("main", "列表框3"),
                                          QString("年度总结.doc"));
                     },
                     nullptr},
                });
    // The sign-in reached the session, not only the windows.
    EXPECT_EQ(client.app().session.get().accountName, "demo");
}

// As a member does it with the real keyboard: the account, Tab to the password, Enter.
TEST(QtClientSignIn, EnterInTheLoginWindowSignsIn) {
    ClientOnStandin client;
    ASSERT_TRUE(client.standin().ok());
    DesktopProgram& program = client.program();
    client.program().runSteps(
        "main", {
                    {"the login window shows", [&] { return client.windowShown("login"); },
                     [&] {
                         // Real key events go to the focused window, so the window is activated
                         // and the edit clicked first.
                         ASSERT_TRUE(ActivateAndClick(program, program.widget("login", "编辑框1")));
                         ASSERT_TRUE(Xdotool(program, {"type", "--delay", "20", "demo"}));
                         ASSERT_TRUE(Xdotool(program, {"key", "Tab"}));
                         ASSERT_TRUE(Xdotool(program, {"type", "--delay", "20", "demo123"}));
                         // After Tab the typed password must land in 编辑框2; otherwise Return would
                         // sign in with the wrong fields.
                         EXPECT_EQ(program.ui.text("login", "编辑框2"), "demo123");
                         ASSERT_TRUE(Xdotool(program, {"key", "Return"}));
                     }},
                    {"the main window shows", [&] { return !program.ui.exists("login"); }, nullptr},
                });
    EXPECT_EQ(client.app().session.get().accountName, "demo");
}

TEST(QtClientSignIn, TheQqWindowsPageAndTheProgramShareOneSignIn) {
    ClientOnStandin client;
    ASSERT_TRUE(client.standin().ok());
    DesktopProgram& program = client.program();
    auto pageRequested = [&] {
        QJsonDocument log =
            client.standin().control("GET", "/_test/requests?path=/QQ/example/oauth/index.php");
        return !log["requests"].toArray().isEmpty();
    };
    client.program().runSteps(
        "main",
        {
            {"the login window shows", [&] { return client.windowShown("login"); },
             [&] { Click(program.widget("login", "按钮4")); }},
            {"the QQ window opens", [&] { return client.windowShown("qq"); },
             // The program asks for the sign-in every three seconds; it waits until the test has
             // authorised the page's sign-in, so the answer can only come through the cookies.
             [&] { program.ui.setInterval("qq", "时钟1", 0); }},
            {"the QQ page is requested", pageRequested,
             [&] {
                 QJsonDocument authorised = client.standin().control("POST", "/_test/qq/authorise");
                 EXPECT_EQ(authorised["authorised"].toInt(), 1);
                 program.ui.setInterval("qq", "时钟1", 3000);
             }},
            {"the program is signed in through the page",
             [&] {
                 // The QQ window and the login window both close, and the main window shows once
                 // the shared sign-in is seen; step 917 allows 30 s for this.
                 return !program.ui.exists("qq") && !program.ui.exists("login") &&
                        client.windowShown("main");
             },
             nullptr, 30s},
        });
    // The session must hold the QQ account's name and a non-empty account key.
    shell::SessionFields signedIn = client.app().session.get();
    EXPECT_EQ(signedIn.accountName, Gbk("QQ用户"));
    EXPECT_EQ(signedIn.loggedInViaQq, 12);
    EXPECT_FALSE(signedIn.accountKey.empty());
}

}  // namespace
}  // namespace corvale::qt::testing
