#pragma once
// The upload flow of the main window's tab page "上传文件": the file chooser fills the upload
// queue (列表框1, one local GBK path per entry; entry 0 is the file in flight), 上传按钮 starts
// the queue, the FTP facility App::ftpUpload sends one file at a time, and each file whose
// transfer succeeded is registered with the service ("tjwj.php") and the file list reloaded.
//
// Controls: 文件路径编辑框 (the file in flight), 服务器ip编辑框 / 用户名编辑框 / 密码编辑框 (the
// FTP account, read afresh at every file start), 进度条 and its timer 上传速度时钟 (1000 ms while
// a file is in flight, 0 otherwise), 上传按钮 (disabled from a start until the queue has run
// empty), 日志编辑框 (the activity log).
//
// Every upload in flight is counted as an activity of the Ui (beginActivity/endActivity), so
// the headless driver's `wait` returns only once the queue has run empty.

#include <string>
#include <string_view>

#include "transfer/task_param.h"

namespace corvale::shell {
class App;
}

namespace corvale::updown {

using transfer::TaskParam;

// Window thread (click of 选择文件). Opens the multiple-selection file dialog "请选择文件" in
// LastUploadDirectory and appends every chosen path to the queue, in the dialog's order, and
// to the queue's state file. Cancelling adds nothing. Never starts an upload.
void ChooseUploadFiles(shell::App& app);

// Click of 上传按钮 (window thread), and the end of each file (facility thread). Resets the bar
// and stops the timer; with an empty queue enables 上传按钮 and returns; otherwise logs
// "开始上传文件" + path + "\r\n", disables 上传按钮, starts the timer and hands entry 0 to
// App::ftpUpload, told to continue from what the server holds when an earlier upload of the
// unchanged file began (upload_queue.h).
void StartNextUpload(shell::App& app);

// Window thread (tick of 上传速度时钟). Sets 进度条 to the share of the file in flight sent so
// far, 0 to 100. A zero-byte file counts as wholly sent; a missing file (size -1) as not sent.
void RefreshUploadProgress(shell::App& app);

// The notice callback of the upload tasks; runs on the facility's thread, never on the window
// thread. Code 19 (the upload goes on from what the server holds) logs "已从N%处继续\r\n".
// Code 4 (task ended): when the facility reports the file stored, sends the registration
// (blocking, without pumping; upload_registration.h) and, when the service filed it, logs
// "上传完成！" and reloads the file list of the current folder. A failed transfer is never
// registered. A transfer that failed after all its tries logs "上传失败，可继续上传：再次上传该
// 文件时从中断处继续！" and stays in the queue's state file (upload_queue.h); any other failure,
// and a registration the service did not confirm, log "上传失败，请重新上传！". Either way
// LastUploadDirectory becomes the file's folder, the file leaves the queue and the next file
// starts. Answers 1 for code 2, else 0.
int OnUploadFinished(shell::App& app, int code, const TaskParam& task, double value);

// --- Pieces of the flow, exposed for tests ---

// The part of a local path after its last "/" (the whole path when there is none).
std::string FileNameOfPath(std::string_view path);
// The part of a local path up to and including its last "/" (empty when there is none).
std::string FolderOfPath(std::string_view path);
// Percentage of fileSize that bytesSent makes, rounded half up and kept within 0..100. A file
// of size 0 is wholly sent (100); a negative size (no such file) gives 0.
int UploadPercent(double bytesSent, double fileSize);

}  // namespace corvale::updown
