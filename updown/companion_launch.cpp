#include "updown/companion_launch.h"

#include <cstdio>
#include <string>

#include "controls/names.h"
#include "platform/desktop/files.h"
#include "shell/app.h"
#include "text/charset.h"
#include "updown/companion_image.h"

namespace corvale::updown {

namespace main_window = controls::main_window;

void LaunchCompanionDownloader(shell::App& app) {
    const int fileId = app.ui.selectedData(main_window::kWindow, main_window::kFileList);
    const std::string name = "_" + std::to_string(fileId) + "_.exe";
    if (!desktop::WriteExecutableNoFollow(app.folders.temp, name, CompanionImage())) {
        std::fprintf(stderr, "corvale: could not write the companion program %s\n",
                     (app.folders.temp / name).c_str());
        return;
    }
    bool ok = false;
    const std::string path = text::FromUtf8((app.folders.temp / name).string(), &ok);
    if (!ok) {
        std::fprintf(stderr,
                     "corvale: the temporary folder has no GBK name; companion not started\n");
        return;
    }
    app.ui.spawn(path, path);
}

}  // namespace corvale::updown
