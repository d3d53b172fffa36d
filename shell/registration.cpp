#include "shell/registration.h"

#include "controls/names.h"
#include "net/form_value.h"
#include "shell/messages.h"
#include "text/charset.h"
#include "text/text.h"

namespace corvale::shell {

namespace login_window = controls::login_window;
namespace register_window = controls::register_window;

void ShowRegisterWindow(App& app) { app.ui.showModal(register_window::kWindow); }

void Register(App& app) {
    const std::string account = app.ui.text(register_window::kWindow, register_window::kAccount);
    const std::string password = app.ui.text(register_window::kWindow, register_window::kPassword);
    const std::string again =
        app.ui.text(register_window::kWindow, register_window::kPasswordAgain);
    if (account.empty() || password.empty() || again.empty()) {
        ShowMessage(app.ui, text::Gbk("填写不完整"));
        return;
    }
    if (password != again) {
        ShowMessage(app.ui, text::Gbk("二次密码不重复！"));
        return;
    }
    // The account goes out as UTF-8, the passwords as the GBK bytes typed.
    const std::string body =
        "zh1=" + net::FormValue(text::ConvertCharset(account, "GBK", "UTF-8")) +
        "&mm1=" + net::FormValue(password) + "&cfmm1=" + net::FormValue(again) + "&xcfmm1=1";
    bool reached = false;
    const std::string answer = text::CutAtNul(
        app.sendHttpRequest(app.config.serviceBaseUrl + "zc.php", "POST", body, &reached));
    // The service refuses with an empty answer (most often: the name is taken); the window
    // stays as it is for another try.
    if (!reached) return ShowMessage(app.ui, text::Gbk("注册失败，无法连接服务器！"));
    if (answer.empty()) return ShowMessage(app.ui, text::Gbk("注册失败，该帐号可能已被注册！"));

    app.ui.setText(login_window::kWindow, login_window::kAccount, account);
    app.ui.setText(login_window::kWindow, login_window::kPassword, password);
    ShowMessage(app.ui, text::Gbk("帐号注册成功！"));
    app.ui.destroy(register_window::kWindow);
}

void OpenRecoveryPage(App& app) {
    app.ui.openTarget(app.config.serviceBaseUrl + "zhaohui.php", "open");
}

}  // namespace corvale::shell
