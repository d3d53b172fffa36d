#pragma once
// The download window ("download"): one URL typed into 编辑框1 is fetched by 按钮1 "下载" with the
// process-wide facility App::download into the process's current directory, where the facility
// picks the file name (kept inside that directory, never overwriting a file: a taken name gets
// "name(1).ext" and so on). The timer 时钟 (1000 ms, running from the window's creation) shows the
// progress in 标签 ("已完成：N%") and 进度条.
//
// Closing the window only hides it, so the window, its timer and a running download live on
// until the program ends. Every download in flight is counted as an activity of the Ui, so the
// headless driver's `wait` returns once it has ended.

#include "transfer/task_param.h"

namespace corvale::shell {
class App;
}

namespace corvale::updown {

using transfer::TaskParam;

// Window thread (click of the main window's 按钮16 "下载列表"): creates the window if needed
// (not modal, no owner) and shows it.
void OpenDownloadWindow(shell::App& app);

// Window thread (may-close query of the window): hides it and refuses the close.
bool DownloadWindowMayClose(shell::App& app);

// Window thread (click of 按钮1): writes the download fields into App::downloads.task (URL = 编辑框1
// without leading and trailing blanks, target = current directory + "/", 3 connections,
// time-outs 5000/5001/10000 ms, stop wait 1000 ms, receive block 10240 bytes, notices to
// OnDownloadNotice; the other fields keep their values) and starts it. While a download runs, or
// for a URL the facility refuses, nothing starts and nothing is shown.
void StartDownload(shell::App& app);

// Window thread (tick of 时钟): 标签 := "已完成：" + percent + "%" and 进度条 := percent, where
// percent = bytes received by the running task / App::downloads.fileSize × 100, rounded half up;
// "已完成：0%" and 0 while no size is known. The bar stays within 0..100. A task that continued
// an earlier one adds "（已从N%处继续）". Once a task has ended, until the next start, the line
// says how: "下载完成：" + name (bar 100), or "下载失败：" + why + the file's name, and, when its
// part file is kept, "，再次点击“下载”可从N%处继续" (bar at what is done).
void RefreshDownloadProgress(shell::App& app);

// The notice callback of the downloads; runs on a facility thread. Code 19 (continued) and the
// end say so in the activity log too, with the texts of the line above. Code 3 stores the size in
// App::downloads.fileSize, code 4 ends the download's Ui activity. Always answers 0 (so a taken
// file name makes the facility pick another one).
int OnDownloadNotice(shell::App& app, int code, const TaskParam& task, double value);

}  // namespace corvale::updown
