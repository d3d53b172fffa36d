#pragma once
// Downloading a file of the member's own storage through the companion downloader: the file
// list's menu item "下载选中文件" writes the companion program (corvale-companion, embedded in the
// client at build time) into the private temporary folder as "_" + file id + "_.exe" and starts
// it with its own path as the command line. The companion takes the file id from that name.
// Copies that earlier downloads left there are removed at the next launch.

namespace corvale::shell {
class App;
}

namespace corvale::updown {

// Window thread (menu "菜单", item "下载选中文件"). The file id is the value of the selected entry
// of 列表框3 (-1 when nothing is selected). The file is written byte for byte with mode 0700,
// replacing an earlier companion file of ours of that name; the start is not waited for and
// its outcome is not examined. When something else sits at that name (a symbolic link, a
// folder, another user's file) or the write fails, nothing is started: a program that is not
// the one just written never runs.
// First the old copies go: files of ours named as companions ("_" + id + "_.exe") that carry
// the companion's mark (shell/companion_mark.h) and that no process runs. Anything else in the
// folder (a link, a file of another user or of other content, a running companion) stays.
void LaunchCompanionDownloader(shell::App& app);

}  // namespace corvale::updown
