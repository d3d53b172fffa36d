#include "shell/sign_in.h"

#include <vector>

#include "controls/names.h"
#include "net/form_value.h"
#include "shell/exclusive_run.h"
#include "shell/messages.h"
#include "shell/saved_login.h"
#include "shell/saved_login_cipher.h"
#include "text/charset.h"
#include "text/text.h"

namespace corvale::shell {

namespace login_window = controls::login_window;
namespace main_window = controls::main_window;
namespace qq_window = controls::qq_window;
namespace {

std::string WithoutLineBreaks(std::string_view answer) {
    return text::ReplaceAll(answer, "\r\n", "");
}

// Written before anything is sent, on every attempt: a sign-in with the box unticked forgets an
// earlier saved login even when it fails.
void SaveOrForgetLogin(App& app, const std::string& account, const std::string& password) {
    const bool remember = app.ui.checked(login_window::kWindow, login_window::kRememberLogin);
    // A file that cannot be written costs only the convenience of the next start; the sign-in
    // goes on without a word about it.
    WriteSavedLogin(app.folders.documents,
                    remember ? SavedLoginCipher::plainText(account, password) : "");
}

}  // namespace

std::optional<LoginAnswer> ReadLoginAnswer(std::string_view answer) {
    const std::string cleaned = WithoutLineBreaks(answer);
    if (cleaned.size() <= 3) return std::nullopt;
    const std::vector<std::string> fields = text::SplitText(cleaned, "x");
    if (fields.size() < 2 || fields[0].empty() || fields[1].empty()) return std::nullopt;
    return LoginAnswer{fields[0], fields[1]};
}

std::optional<QqAnswer> ReadQqAnswer(std::string_view answer) {
    const std::vector<std::string> fields = text::SplitText(WithoutLineBreaks(answer), "|");
    if (fields.size() <= 2 || fields[0].empty() || fields[2].empty()) return std::nullopt;
    return QqAnswer{fields[0], fields[1], fields[2], fields.size() > 3 ? fields[3] : ""};
}

void Login(App& app) {
    ExclusiveRun run(app.running.signIn);
    if (!run.acquired()) return;

    const std::string account = app.ui.text(login_window::kWindow, login_window::kAccount);
    const std::string password = app.ui.text(login_window::kWindow, login_window::kPassword);
    SaveOrForgetLogin(app, account, password);

    // The service reads the account as UTF-8 and the password as the GBK bytes typed.
    const std::string body = "zh=" + net::FormValue(text::ConvertCharset(account, "GBK", "UTF-8")) +
                             "&mm=" + net::FormValue(password);
    const std::string answer =
        app.sendHttpRequestText(app.config.serviceBaseUrl + "csx.php", "POST", body);
    run.release();

    const std::optional<LoginAnswer> signedIn = ReadLoginAnswer(answer);
    if (!signedIn) {
        ShowMessage(app.ui, text::Gbk("登录失败，帐号密码错误！"));
        return;
    }
    const std::string accountName = app.ui.text(login_window::kWindow, login_window::kAccount);
    app.session.update([&](SessionFields& session) {
        session.memberId = signedIn->memberId;
        session.accountName = accountName;
        session.accountKey = signedIn->accountKey;
    });
    // The Session is complete before the login window goes: its destroyed event and the start-up
    // waiting on it read the key.
    app.ui.destroy(login_window::kWindow);
    app.ui.setText(main_window::kWindow, main_window::kWelcomeLine,
                   text::Gbk("欢迎您回来：") + accountName);
    app.log(text::Gbk("成功登录软件！"));
}

void ShowQqLogin(App& app) {
    app.ui.create(qq_window::kWindow);
    app.ui.setUrl(qq_window::kWindow, qq_window::kPage,
                  app.config.serviceBaseUrl + "QQ/example/oauth/index.php");
    app.ui.showModal(qq_window::kWindow);
}

void PollQqSignIn(App& app) {
    // The web view and the client's requests share one cookie store; that is what ties this
    // parameterless request to the QQ login done in the view.
    const std::optional<QqAnswer> qq =
        ReadQqAnswer(app.fetchPageText(app.config.serviceBaseUrl + "qdlxx.php"));
    if (!qq) return;
    // The read pumps window events, so another tick may have finished the QQ login meanwhile.
    if (app.ui.interval(qq_window::kWindow, qq_window::kPollTimer) == 0) return;

    // The member counts as signed in from here on, even if the sign-in request below is then
    // refused: closing the login window goes on with these fields.
    app.session.update([&](SessionFields& session) {
        session.accountName = qq->accountName;
        session.accountKey = qq->accountKey;
        session.memberId = qq->memberId;
        session.loggedInViaQq = 12;
    });
    app.ui.setInterval(qq_window::kWindow, qq_window::kPollTimer, 0);
    app.ui.setText(login_window::kWindow, login_window::kAccount, qq->accountName);
    app.ui.setText(login_window::kWindow, login_window::kPassword, qq->password);
    app.ui.startWorker([&app] { Login(app); });
    app.ui.destroy(qq_window::kWindow);
}

}  // namespace corvale::shell
