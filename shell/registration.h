#pragma once
// Account registration from the login window, and the password recovery page.

#include "shell/app.h"

namespace corvale::shell {

// Window thread (click of the login window's "注册"): shows the register window modally, empty;
// returns when it is gone.
void ShowRegisterWindow(App& app);

// Window thread (click of the register window's "注册"). Checks that the three boxes are filled
// and the passwords agree, sends the registration, and on any non-empty answer carries the
// account and password into the login window, says so and destroys the register window. A
// refusal (an empty answer) or a request that failed leaves the window as it is and says that
// the registration failed, and why it may have.
void Register(App& app);

// Window thread (click of the login window's "找回密码"): opens the service's recovery page in
// the web browser.
void OpenRecoveryPage(App& app);

}  // namespace corvale::shell
