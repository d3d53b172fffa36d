#pragma once
// The sign-in watchdog: every 30 seconds (the main window's timer 时钟3) the client asks the
// service whether its sign-in still holds, and ends when the account has signed in elsewhere.

#include <string_view>

#include "shell/app.h"

namespace corvale::shell {

// Whether the watchdog page says the sign-in was displaced: the text between "sxwj.php?zh=" and
// the next double quote reads "CTYPE html PUBLIC ". A page without the marker is cut from its
// byte 11 on, which is where the service's displaced page has that text.
bool IsSignInDisplaced(std::string_view page);

// Worker thread (tick of 时钟3). Does nothing while nobody is signed in, or while the previous
// check is still waiting for the service. On a displaced sign-in: stops 时钟3 for good, tells
// the member and destroys the main window (carried out on the window thread), which ends the
// program. A page that cannot be read changes nothing: the next tick asks again.
void SessionWatchdog(App& app);

}  // namespace corvale::shell
