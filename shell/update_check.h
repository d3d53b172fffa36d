#pragma once
// The version check at start-up and the visit notices that frame a run.

#include <optional>
#include <string>
#include <string_view>

#include "shell/app.h"

namespace corvale::shell {

// The service's version file "ge.txt": version|address, further fields ignored.
struct VersionAnnouncement {
    std::string version;
    std::string address;  // the download page of that version
};

// Nothing when the file could not be read or holds fewer than two fields.
std::optional<VersionAnnouncement> ReadVersionFile(std::string_view page);

// Worker thread (after the saved login has been restored). When the service announces this
// client's own version, logs that it is up to date. When it announces another, asks whether to
// update (Yes opens the download page, when it is an http or https address) and ends the process
// with exit code 0 either way. A version file that cannot be read leaves everything as it is: an
// outage of the service must not close every client.
void CheckForUpdate(App& app);

// Any thread: the page read "guanli.php?pid=1" that counts a visit; the answer and any failure
// are dropped. Sent when the login window opens and when the main window is destroyed.
void SendVisitNotice(App& app);

}  // namespace corvale::shell
