#pragma once
// The user's special folders on a Linux desktop. Paths are UTF-8 file-system paths; nothing is
// created here except the private temporary folder (writers create Documents or Desktop when
// they first write into them). Safe from any thread; every call reads the environment anew.

#include <filesystem>

namespace corvale::desktop {

// $HOME, else the home folder of the user's account entry.
std::filesystem::path HomeFolder();

// XDG_DOCUMENTS_DIR when set to an absolute path, else the XDG_DOCUMENTS_DIR line of the
// user's user-dirs.dirs ($XDG_CONFIG_HOME, else ~/.config), else $HOME/Documents.
std::filesystem::path DocumentsFolder();

// The same for XDG_DESKTOP_DIR, else $HOME/Desktop.
std::filesystem::path DesktopFolder();

// The folder for what the program keeps for itself (the support log): $XDG_STATE_HOME/corvale
// when XDG_STATE_HOME is an absolute path, else $HOME/.local/state/corvale. Not created here.
std::filesystem::path StateFolder();

// The private per-user temporary folder under $TMPDIR (when it names a folder) or /tmp:
// "corvale-<uid>", created with mode 0700. When that name is taken by anything other than a
// real folder of ours with mode 0700 (a symbolic link, someone else's folder, a wider mode),
// it is left alone and a fresh folder "corvale-<uid>-XXXXXX" is made instead. An empty path
// means no private folder could be made. Each call may make a fresh folder when the name is
// taken: call it once per process and keep the result.
std::filesystem::path PrivateTempFolder();

}  // namespace corvale::desktop
