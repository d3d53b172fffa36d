#pragma once
// The operations of the companion downloader's window "companion". It reads the public page of
// the file whose id its own name carries, downloads the file from the download host into the
// path of 编辑框1 (by default on the Desktop), and declares the download complete only when the
// MD5 checksum of the file written equals the one the page announced.
//
// Controls: 标签1/标签2/标签3 (name, size, checksum lines), 标签4 + 进度条1 (progress), 标签8
// (speed), 编辑框1 (save path, editable), 按钮2 "..." (choose folder), 按钮1 "开始下载" (start;
// enabled once the page has been read, disabled again by the start), 按钮3 "打开文件" and 按钮4
// "打开文件目录" (enabled once complete), 时钟1 (2000 ms from the start until complete).

namespace corvale::companion {

class CompanionApp;

// Worker thread, once at start (window created). Fills the three lines from
// ServiceBaseUrl + "ym.php?pid=" + FileId, remembers the save name (made safe), the checksum and
// the download address, puts Desktop + "/" + save name into 编辑框1 and enables 按钮1. A page
// that cannot be read or lacks a marker leaves what the markers give; 按钮1 is enabled anyway.
void LoadFileInfo(CompanionApp& app);

// Window thread (按钮2). The folder browser "请选择一个文件夹"; a chosen folder puts
// folder + "/" + save name into 编辑框1 (a doubled "/" made single); cancelling changes nothing.
void ChooseSaveFolder(CompanionApp& app);

// Window thread (按钮1). Starts the download of the page's file into the path of 编辑框1 (the
// Desktop folder is created when the path lies in it), starts 时钟1 at 2000 ms and disables
// 按钮1. The facility never overwrites: when the path is taken it saves under "name(1).ext" and
// so on, and the check below follows the file actually written. The bytes go to a part file
// beside it until the file is complete; a download that fails stops the checks, says why in
// 标签4 ("下载失败：…", with "，点击“开始下载”继续" when its part file is kept) and enables 按钮1
// again, which continues it. The download counts as an activity of the Ui until it ends.
void StartCompanionDownload(CompanionApp& app);

// Worker thread, one per tick of 时钟1. At most one check works at a time; a tick meanwhile does
// nothing. Hashes the file the download wrote once its task has ended, and again only when the
// file has changed since, streaming, in bounded memory. When the digest equals the page's checksum
// exactly (lower case): "下载进度(100%)", 时钟1 stopped, 编辑框1 := the path written, the
// question "下载完毕！是否打开文件？" (caption "询问", Yes/No, question icon), Yes opening the
// file; then 按钮3 and 按钮4 enabled and 进度条1 at 100, which it keeps. Every check then shows
// the speed since the previous check in 标签8 and, until complete, the progress (bytes received
// of the file's size, 0..100, cut toward zero) in 标签4 and 进度条1.
void CheckCompanionDownload(CompanionApp& app);

// Window thread (按钮3): opens the path of 编辑框1 with the verb "open".
void OpenSavedFile(CompanionApp& app);
// Window thread (按钮4): opens the folder of the completed download with the verb "explore".
void OpenSavedFolder(CompanionApp& app);

// Window thread (the window destroyed: the program ends). Stops a running download.
void StopCompanionDownload(CompanionApp& app);

// Binds the window's events to the operations above. Call once, before the window thread runs.
void BindCompanionEvents(CompanionApp& app);

}  // namespace corvale::companion
