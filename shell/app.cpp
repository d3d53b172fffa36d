#include "shell/app.h"

#include "controls/names.h"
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

std::string App::sendHttpRequest(const std::string& url, const std::string& method,
                                 const std::string& body, bool* reached) {
    // The engine gives a failed request as an empty body and a header block of blanks; any
    // answer brings a body or its own header lines.
    std::string headers;
    std::string answer = engine.SendHttpRequest(url, method, "", nullptr, body,
                                                reached ? &headers : nullptr, waiter());
    if (reached) *reached = !answer.empty() || headers.find_first_not_of(' ') != std::string::npos;
    return answer;
}

std::string App::sendHttpRequestText(const std::string& url, const std::string& method,
                                     const std::string& body) {
    return engine.SendHttpRequestText(url, method, "", nullptr, body, nullptr, waiter());
}

std::string App::fetchPage(const std::string& url) { return engine.FetchPage(url, waiter()); }

std::string App::fetchPageText(const std::string& url) { return text::CutAtNul(fetchPage(url)); }

void App::log(std::string_view gbkText) {
    ui.appendText(main_window::kWindow, main_window::kActivityLog, gbkText);
}

}  // namespace corvale::shell
