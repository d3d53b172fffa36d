#pragma once
// The upload queue that outlives the program. Per account, a state file under the state folder
// (StateFolder()/uploads/<member id>.queue) keeps every file the member queued (列表框1) that
// has not yet been uploaded or removed, and every file whose upload failed after all its tries,
// with the size and modification time the file had when it was queued or its upload began. At
// the member's next sign-in they are back in the queue, and "上传" continues them: a file whose
// upload had begun goes on from what the server holds. A file that changed or vanished
// meanwhile is said so in the activity log and dropped.
//
// The file is written anew (atomically) at every change: a choice, a removal from the queue,
// the start and the end of each upload. The queue's own list box is not the record: the
// folder-list load empties it by design, and the member's queue is not lost by that.
//
// Every function here is safe from any thread; the changes are serialised by
// App::uploads.queueState.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app.h"

namespace corvale::updown {

using QueuedFile = shell::App::QueuedFile;

// Once, after the folder list's first load has emptied the queue at start-up (worker): puts the
// kept files back into 列表框1 after any the member chose meanwhile, logs each one that changed
// or vanished, and how many came back.
void RestoreUploadQueue(shell::App& app);

// The file chooser added these paths to the queue.
void KeepQueuedFiles(shell::App& app, const std::vector<std::string>& paths);
// The member removed this path from the queue (menu "文件", "删除").
void ForgetQueuedFile(shell::App& app, const std::string& path);
// The upload of path begins. True when an earlier upload of the same, unchanged file began
// before: the server may hold part of it, and the upload is to continue from there.
bool BeginQueuedFile(shell::App& app, const std::string& path);
// The upload of path ended: kept as failed (to be continued) when keep, else forgotten.
void EndQueuedFile(shell::App& app, const std::string& path, bool keep);

// Menu "文件", "删除" of 列表框1 (window thread): removes the selected entry from the queue and
// from what the queue keeps.
void RemoveSelectedFromUploadQueue(shell::App& app);

// --- The state file, exposed for tests ---

// StateFolder()/uploads/<member id>.queue; the id as it is when it holds only ASCII letters and
// digits, else in hexadecimal behind "x".
std::filesystem::path QueueFileOf(std::string_view memberId);
// The file's text: a first line naming the format, then one line per file:
// "<stage> <size> <modification time in ns> <path in hexadecimal>", stage one of waiting, begun,
// failed. The path is written in hexadecimal so that no byte of it can break its line.
std::string FormatQueueFile(const std::vector<QueuedFile>& files);
// The files of such a text; lines that do not read are skipped, and a text of another format
// gives none.
std::vector<QueuedFile> ParseQueueFile(std::string_view text);

}  // namespace corvale::updown
