/*
 * Builds the companion's process-wide state and guards its two shared values, the file info and
 * the saved folder. Each getter copies under one mutex, so callers on any thread get whole values
 * rather than a reference to state another thread may change.
 */
#include "companion/companion_app.h"

namespace corvale::companion {

CompanionApp::CompanionApp(shell::Config config, gui::Ui& ui, net::RequestEngine& engine,
                           std::filesystem::path desktop, std::filesystem::path recordFolder,
                           std::string selfName)
    : config(std::move(config)),
      ui(ui),
      engine(engine),
      desktop(std::move(desktop)),
      selfName(std::move(selfName)),
      download(std::move(recordFolder)) {}

FileInfo CompanionApp::fileInfo() const {
    // The lock makes the copy atomic with setFileInfo, so a reader never sees the fields of two
    // different FileInfo values mixed.
    std::lock_guard lock(mutex_);
    return fileInfo_;
}

void CompanionApp::setFileInfo(FileInfo info) {
    std::lock_guard lock(mutex_);
    fileInfo_ = std::move(info);
}

std::string CompanionApp::savedFolder() const {
    std::lock_guard lock(mutex_);
    return savedFolder_;
}

void CompanionApp::setSavedFolder(std::string folder) {
    std::lock_guard lock(mutex_);
    savedFolder_ = std::move(folder);
}

}  // namespace corvale::companion
