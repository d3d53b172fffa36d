#pragma once
// The start of a run: the main window's created event asks for a sign-in through the modal login
// window, whose created event restores the saved login and checks for a new version, and whose
// destroyed event ends the process when nobody has signed in; and the end of a run.

#include "shell/app.h"

namespace corvale::shell {

// Window thread (main window created). Sets CurrentFolderId to 0 and shows the login window
// modally. True when a member signed in; otherwise the main window has been destroyed, which
// ends the program, and the caller does nothing more.
bool StartUp(App& app);

// Window thread (login window created). Sends the visit notice, then starts a worker that puts
// the saved login into the login window and then runs CheckForUpdate.
void RestoreSavedLogin(App& app);

// Window thread (login window destroyed). Ends the process with exit code 0 when nobody is
// signed in: the member closed the login window.
void EndUnlessSignedIn(App& app);

// Window thread (main window destroyed): the program ends. Sends the visit notice; whatever
// request still runs a moment later (a page that trickles, a service that never answers) is
// abandoned as failed, so the program ends at once whatever is in flight.
void EndProgram(App& app);

}  // namespace corvale::shell
