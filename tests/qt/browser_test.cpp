// HTML views: web pages and local files, and the cookies they share with the request engine
// both ways, so a sign-in done in a page is seen by the program's own requests and a sign-in
// done by the program's requests is seen by the pages.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "desktop_program.h"
#include "net/request_engine.h"
#include "platform/qt/html_view.h"
#include "text/charset.h"
#include "tiny_http_server.h"

#ifndef CORVALE_QT_WEBENGINE
#include <QTextBrowser>
#endif

namespace corvale::qt::testing {
namespace {

constexpr auto kPageLimit = 30s;  // a browser's first page starts its processes

std::vector<gui::WindowDef> WebWindow() {
    gui::WindowDef web;
    web.name = "web";
    web.title = "web";
    web.width = 400;
    web.height = 300;
    web.controls = {Control("超文本浏览框1", gui::ControlKind::HtmlView, {0, 0, 400, 300})};
    return {web};
}

// The meta tag of the profile page, which the program writes in GBK after converting it from
// the service's UTF-8: the tag still names UTF-8.
constexpr char kUtf8Meta[] =
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">";

// A local page in GBK with a Chinese title, under a Chinese file name, as the program writes it.
QString WriteGbkPage(const QTemporaryDir& folder) {
    QString path = folder.path() + QString("/个人信息.htm");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(text::Gbk(std::string("<html><head>") + kUtf8Meta +
                                                   "<title>个人信息</title></head>"
                                                   "<body>总IP数量：12。</body></html>")));
    return path;
}

#ifdef CORVALE_QT_WEBENGINE

QString Title(DesktopProgram& program) {
    auto* view = dynamic_cast<HtmlView*>(program.frontend.controlWidget("web", "超文本浏览框1"));
    return view->content() ? view->content()->property("title").toString() : QString();
}

bool EngineHolds(net::RequestEngine& engine, const std::string& name, const std::string& value) {
    std::vector<net::Cookie> cookies = engine.exportCookies();
    return std::any_of(cookies.begin(), cookies.end(),
                       [&](const net::Cookie& c) { return c.name == name && c.value == value; });
}

TEST(QtBrowser, ASignInDoneInAPageIsSeenByTheProgramsRequests) {
    TinyHttpServer server([](const HttpRequest& request) {
        HttpAnswer answer;
        if (request.target.rfind("/QQ/example/oauth/index.php", 0) == 0) {
            answer.headerLines = "Set-Cookie: PHPSESSID=qq42; path=/\r\n";
            answer.body = "<html><head><title>QQ</title></head><body>ok</body></html>";
        }
        return answer;
    });
    net::RequestEngine engine;
    DesktopProgram program(WebWindow(), &engine);
    program.run("web", [&] {
        program.ui.setUrl("web", "超文本浏览框1", server.url("/QQ/example/oauth/index.php"));
        ASSERT_TRUE(program.pumpUntil([&] { return EngineHolds(engine, "PHPSESSID", "qq42"); },
                                      kPageLimit));
        engine.FetchPage(server.url("/qdlxx.php"));
        std::optional<HttpRequest> poll = server.waitForRequest("/qdlxx.php", 5s);
        ASSERT_TRUE(poll);
        EXPECT_EQ(poll->header("Cookie"), "PHPSESSID=qq42");
    });
}

TEST(QtBrowser, ASignInDoneByTheProgramIsSeenByThePages) {
    TinyHttpServer server([](const HttpRequest& request) {
        HttpAnswer answer;
        if (request.target == "/csx.php") {
            answer.headerLines = "Set-Cookie: member=7x9; path=/\r\n";
            answer.body = "7x9";
        }
        return answer;
    });
    net::RequestEngine engine;
    DesktopProgram program(WebWindow(), &engine);
    program.run("web", [&] {
        EXPECT_EQ(engine.SendHttpRequest(server.url("/csx.php"), "POST", "", nullptr, "zh=a&mm=b"),
                  "7x9");
        program.ui.setUrl("web", "超文本浏览框1", server.url("/sc/index2.php?zh=k&ml=0"));
        std::optional<HttpRequest> page;
        program.pumpUntil(
            [&] { return (page = server.waitForRequest("/sc/index2.php", 0ms)).has_value(); },
            kPageLimit);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->header("Cookie"), "member=7x9");
    });
}

TEST(QtBrowser, AnAddressThatCannotBeReachedShowsAChinesePageThatCanTryAgain) {
    std::string unreachable;
    {
        TinyHttpServer gone([](const HttpRequest&) { return HttpAnswer(); });
        unreachable = gone.url("/sc/index2.php?zh=k&ml=0");
    }  // nothing listens there any more
    DesktopProgram program(WebWindow());
    program.run("web", [&] {
        program.ui.setUrl("web", "超文本浏览框1", unreachable);
        ASSERT_TRUE(program.pumpUntil([&] { return Title(program) == "无法打开网页"; }, kPageLimit))
            << Title(program).toStdString();
        // Trying again loads the address itself: the page stands at that address.
        auto* view =
            dynamic_cast<HtmlView*>(program.frontend.controlWidget("web", "超文本浏览框1"));
        EXPECT_EQ(view->content()->property("url").toUrl(),
                  QUrl(QString::fromStdString(unreachable)));
    });
}

// A local file is the program's own page: shown as GBK, whatever charset its meta tag names.
TEST(QtBrowser, ALocalFileUnderAChineseNameIsShownAndShownAnewWhenPointedAtAgain) {
    QTemporaryDir folder;
    QString path = WriteGbkPage(folder);
    DesktopProgram program(WebWindow());
    program.run("web", [&] {
        std::string address = text::FromUtf8(path.toStdString());
        program.ui.setUrl("web", "超文本浏览框1", address);
        EXPECT_TRUE(
            program.pumpUntil([&] { return Title(program) == QString("个人信息"); }, kPageLimit))
            << Title(program).toStdString();
        // The profile page is written anew each time its tab is shown, under the same name.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(text::Gbk(std::string("<html><head>") + kUtf8Meta +
                                                       "<title>新的数据</title></head></html>")));
        file.close();
        program.ui.setUrl("web", "超文本浏览框1", address);
        EXPECT_TRUE(
            program.pumpUntil([&] { return Title(program) == QString("新的数据"); }, kPageLimit))
            << Title(program).toStdString();
    });
}

#else  // the stand-in for builds without WebEngine

TEST(QtBrowser, ALocalFileUnderAChineseNameIsShown) {
    QTemporaryDir folder;
    QString path = WriteGbkPage(folder);
    DesktopProgram program(WebWindow());
    program.run("web", [&] {
        program.ui.setUrl("web", "超文本浏览框1", text::FromUtf8(path.toStdString()));
        auto* view =
            dynamic_cast<HtmlView*>(program.frontend.controlWidget("web", "超文本浏览框1"));
        auto* browser = static_cast<QTextBrowser*>(view->content());
        EXPECT_TRUE(browser->toPlainText().contains(QString("总IP数量")));
    });
}

#endif

}  // namespace
}  // namespace corvale::qt::testing
