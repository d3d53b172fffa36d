#pragma once
// Signing in: the sign-in request of the login window (Login), the QQ login window and its poll
// (PollQqSignIn), and the readers of the service's two answers.
//
// The Session is set whole or not at all: a reader that cannot find every field it needs gives
// nothing, and the sign-in counts as failed (or, for the QQ poll, as not answered yet).

#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace corvale::shell {

// The sign-in answer of "csx.php": memberId "x" accountKey, further "x" fields ignored.
struct LoginAnswer {
    std::string memberId;
    std::string accountKey;
};

// The answer with its "\r\n" pairs removed, or nothing for a failed sign-in: 3 bytes or fewer,
// or no non-empty member id and key.
std::optional<LoginAnswer> ReadLoginAnswer(std::string_view answer);

// The answer of "qdlxx.php" after a QQ web login: accountKey|accountName|memberId|password.
struct QqAnswer {
    std::string accountKey;
    std::string accountName;
    std::string memberId;
    std::string password;  // empty when the answer has only three fields
};

// The answer with its "\r\n" pairs removed, or nothing while the QQ login is not done: an empty
// answer, two fields or fewer, or no non-empty key and member id.
std::optional<QqAnswer> ReadQqAnswer(std::string_view answer);

// Worker thread. Saves or forgets the login as the check box says, sends the login window's
// account and password, and on success fills the Session, destroys the login window, greets
// the member and logs the sign-in; on failure shows the failure message. A sign-in started
// while another is still waiting for its answer does nothing.
void Login(App& app);

// Window thread (click of the login window's "QQ登录"): shows the QQ login window modally, its
// web view on the service's QQ page; returns when that window is gone.
void ShowQqLogin(App& app);

// Window thread (tick of the QQ window's timer): asks the service whether the QQ web login is
// done; once it is, fills the Session and the login window's boxes, stops the timer, starts
// Login on a worker and destroys the QQ window.
void PollQqSignIn(App& app);

}  // namespace corvale::shell
