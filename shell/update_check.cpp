#include "shell/update_check.h"

#include <vector>

#include "shell/messages.h"
#include "text/charset.h"
#include "text/text.h"

namespace corvale::shell {
namespace {

// The address comes from the service, over plain HTTP: only a web page goes to the desktop's
// opener, never a local file or an address of another kind that some handler would act on.
bool IsWebAddress(std::string_view address) {
    const std::string scheme = text::ToLowerAscii(text::Left(address, 8));
    return scheme.starts_with("http://") || scheme.starts_with("https://");
}

}  // namespace

std::optional<VersionAnnouncement> ReadVersionFile(std::string_view page) {
    const std::vector<std::string> fields = text::SplitText(page, "|");
    if (fields.size() < 2) return std::nullopt;
    return VersionAnnouncement{fields[0], fields[1]};
}

void CheckForUpdate(App& app) {
    const std::optional<VersionAnnouncement> announced =
        ReadVersionFile(app.fetchPageText(app.config.serviceBaseUrl + "ge.txt"));
    if (!announced) return;
    // Compared as text: "055" or "55 " is another version.
    if (announced->version == app.config.version) {
        app.log(text::Gbk("当前软件是最新版本。\r\n"));
        return;
    }
    if (AskYesNo(app.ui, text::Gbk("发现新版本，是否马上更新？")) &&
        IsWebAddress(announced->address)) {
        app.ui.openTarget(announced->address, "open");
    }
    // There is no way to keep using an outdated client, whatever the login window shows.
    app.ui.exitProcess(0);
}

void SendVisitNotice(App& app) { app.fetchPage(app.config.serviceBaseUrl + "guanli.php?pid=1"); }

}  // namespace corvale::shell
