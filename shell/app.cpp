#include "shell/app.h"

#include <chrono>

#include "controls/names.h"
#include "text/charset.h"
#include "text/text.h"

namespace corvale::shell {

namespace main_window = controls::main_window;

App::App(Config config, gui::Ui& ui, net::RequestEngine& engine, Folders folders)
    : config(std::move(config)),
      ui(ui),
      engine(engine),
      folders(std::move(folders)),
      download(DownloadRecordFolder(this->folders)) {}

std::filesystem::path App::DownloadRecordFolder(const Folders& folders) {
    return folders.state.empty() ? std::filesystem::path() : folders.state / "downloads";
}

net::Waiter App::waiter() {
    // On the window thread the wait pumps window events, so the window stays responsive while a
    // button handler's request runs; elsewhere the engine's own blocking wait is used.
    if (!ui.onWindowThread()) return {};
    return [this](const std::function<bool()>& done) { ui.waitPumping(done); };
}

namespace {

bool Answered(net::Status status) { return status > 0 && status < 400; }

// No answer at all, or a gateway that could not reach the service behind it.
bool Unreachable(net::Status status) {
    return status == 0 || status == 502 || status == 503 || status == 504;
}

}  // namespace

std::string App::sendHttpRequest(const std::string& url, const std::string& method,
                                 const std::string& body, bool* reached) {
    net::Status status = 0;
    std::string answer =
        engine.SendHttpRequest(url, method, "", nullptr, body, nullptr, waiter(), &status);
    noteOutcome(status);
    if (reached) *reached = Answered(status);
    return answer;
}

std::string App::sendHttpRequestText(const std::string& url, const std::string& method,
                                     const std::string& body) {
    return text::CutAtNul(sendHttpRequest(url, method, body));
}

std::string App::fetchPage(const std::string& url) {
    net::Status status = 0;
    std::string page = engine.FetchPage(url, waiter(), &status);
    noteOutcome(status);
    return page;
}

void App::noteOutcome(net::Status status) {
    if (ending_) return;  // abandoned on the way out: no outage of the service
    if (!Unreachable(status)) {
        serviceUnreachable_ = false;
        return;
    }
    if (!serviceUnreachable_.exchange(true)) log(text::Gbk("无法连接服务器，请检查网络连接。\r\n"));
}

void App::abandonRequests() {
    ending_ = true;
    // Long enough for a notice sent on the way out to be answered by a service that works.
    engine.abandonRequests(std::chrono::seconds(1));
}

std::string App::fetchPageText(const std::string& url) { return text::CutAtNul(fetchPage(url)); }

void App::log(std::string_view gbkText) {
    ui.appendText(main_window::kWindow, main_window::kActivityLog, gbkText);
}

}  // namespace corvale::shell
