#pragma once
// The file management's part of the start-up, after a successful sign-in.

namespace corvale::shell {
class App;
}

namespace corvale::files {

// Window thread, once the member is signed in: starts LoadFolderList on a worker, points the
// file-list address at the default folder, reads the folder overview "wdml.php" (the answer is
// not used), loads the first file-list page on this thread and selects the selector's entry 0.
void StartFileManagement(shell::App& app);

}  // namespace corvale::files
