#pragma once
// The file management's part of the start-up, after a successful sign-in.

#include <functional>

namespace corvale::shell {
class App;
}

namespace corvale::files {

// Window thread, once the member is signed in: starts LoadFolderList on a worker, points the
// file-list address at the default folder, reads the folder overview "wdml.php" (the answer is
// not used), loads the first file-list page on this thread and selects the selector's entry 0.
// afterFolderList, when given, runs on that worker once the folder list is loaded.
void StartFileManagement(shell::App& app, std::function<void()> afterFolderList = nullptr);

}  // namespace corvale::files
