/*
 * Keeps the member's upload queue as records in App::uploads.queueState and mirrors them in a
 * per-member text file. Calls that change the records go through ChangeQueue, which applies the
 * change and rewrites the file under the queue's lock; RestoreUploadQueue takes the lock itself.
 * Write does nothing until the restore has set restored, so the last run's file is read before
 * anything can overwrite it. Records are found by path: Queued skips Failed ones, Any falls back
 * to them. Whether an upload continues is decided by comparing a record's stored size and
 * modification time with the file's stamp now.
 */
#include "updown/upload_queue.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

#include "controls/names.h"
#include "files/operations.h"
#include "platform/desktop/files.h"
#include "platform/desktop/folders.h"
#include "text/charset.h"
#include "text/support_log.h"

namespace corvale::updown {

namespace fs = std::filesystem;
namespace main_window = controls::main_window;

using Stage = QueuedFile::Stage;
using State = shell::App::UploadQueueState;

namespace {

// ParseQueueFile gives no files when the first line differs, so changing this text drops every
// existing state file's queue.
constexpr std::string_view kFormatLine = "corvale upload queue 1";

struct StageName {
    Stage stage;
    std::string_view name;
};
// FormatQueueFile dereferences its lookup here without an end check, so each Stage a record can
// hold needs an entry.
constexpr StageName kStageNames[] = {
    {Stage::Waiting, "waiting"}, {Stage::Begun, "begun"}, {Stage::Failed, "failed"}};

// Two lowercase digits per byte, high nibble first: the bytes of "/a" (0x2F, 0x61) give "2f61".
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 15]);
    }
    return hex;
}

// Inverse of Hex. An odd length, or any pair that is not two hex digits, gives nullopt for the
// whole text; upper-case digits are read too.
std::optional<std::string> FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        if (error != std::errc() || end != hex.data() + i + 2) return std::nullopt;
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

// The whole text must be one decimal int64, sign allowed. Empty text, trailing characters or
// overflow give nullopt.
std::optional<std::int64_t> Number(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The file's size and modification time now; nullopt when it is gone or not a regular file.
struct FileStamp {
    std::int64_t size;
    std::int64_t modifiedNs;
};
// A GBK path that does not convert cleanly to UTF-8 counts as missing. Time in nanoseconds: 12 s
// and 5 ns give 12000000005.
std::optional<FileStamp> StampOf(const std::string& gbkPath) {
    bool clean = false;
    const std::string utf8Path = text::ToUtf8(gbkPath, &clean);
    struct stat info {};
    if (!clean || utf8Path.empty() || ::stat(utf8Path.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp{info.st_size, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec};
}

// When the file cannot be stamped, the record keeps QueuedFile's default size and time.
QueuedFile NewQueuedFile(const std::string& path) {
    QueuedFile file{path};
    if (const std::optional<FileStamp> stamp = StampOf(path)) {
        file.size = stamp->size;
        file.modifiedNs = stamp->modifiedNs;
    }
    return file;
}

// Both must match exactly, so a file rewritten with the same size still counts as changed.
bool Unchanged(const QueuedFile& file, const FileStamp& stamp) {
    return file.size == stamp.size && file.modifiedNs == stamp.modifiedNs;
}

// The record of path in the queue (not one kept as failed), else nullptr.
QueuedFile* Queued(State& state, const std::string& path) {
    // The first non-failed record of the path is the one every change applies to.
    const auto found = std::find_if(state.files.begin(), state.files.end(), [&](const auto& f) {
        return f.path == path && f.stage != Stage::Failed;
    });
    return found == state.files.end() ? nullptr : &*found;
}

// The record of path, queued or failed, else nullptr.
QueuedFile* Any(State& state, const std::string& path) {
    if (QueuedFile* queued = Queued(state, path)) return queued;
    const auto found = std::find_if(state.files.begin(), state.files.end(),
                                    [&](const auto& f) { return f.path == path; });
    return found == state.files.end() ? nullptr : &*found;
}

void Write(const shell::App& app, const State& state) {
    if (!state.restored) return;  // the file still holds the last run's queue, not yet read
    const std::string memberId = app.session.memberId();
    // Without a member id there is no file to write to.
    if (memberId.empty()) return;
    const fs::path file = QueueFileOf(memberId);
    std::error_code error;
    // An empty queue removes the file rather than leaving one that holds only the format line.
    if (state.files.empty()) {
        fs::remove(file, error);
        return;
    }
    // The file names files of the member's: its folders are private to the user, as the
    // support log's is.
    fs::create_directories(file.parent_path(), error);
    // Errors from creating the folders or from chmod are ignored; only a failed write is reported.
    for (const fs::path& folder : {file.parent_path().parent_path(), file.parent_path()})
        ::chmod(folder.c_str(), 0700);
    if (!desktop::WriteFileAtomically(file, FormatQueueFile(state.files)))
        supportlog::Warning("upload",
                            "cannot write the upload queue's state file " + file.string());
}

// Applies change to the queue's records and writes the state file, both under its lock.
template <typename Change>
void ChangeQueue(shell::App& app, Change&& change) {
    // Change and write share one lock, so another thread's change cannot land between a change and
    // its file.
    app.uploads.queueState.update([&](State& state) {
        change(state);
        Write(app, state);
    });
}

}  // namespace

// For example, "ab12" gives "ab12.queue", and "a-1" (0x61 0x2D 0x31) gives "x612d31.queue".
fs::path QueueFileOf(std::string_view memberId) {
    const bool plain =
        !memberId.empty() && std::all_of(memberId.begin(), memberId.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
    return desktop::StateFolder() / "uploads" /
           ((plain ? std::string(memberId) : "x" + Hex(memberId)) + ".queue");
}

// A Begun record of size 10, time 5 and path "/a" gives the line "begun 10 5 2f61".
std::string FormatQueueFile(const std::vector<QueuedFile>& files) {
    std::string text = std::string(kFormatLine) + "\n";
    for (const QueuedFile& file : files) {
        const auto name = std::find_if(std::begin(kStageNames), std::end(kStageNames),
                                       [&](const StageName& n) { return n.stage == file.stage; });
        text += std::string(name->name) + " " + std::to_string(file.size) + " " +
                std::to_string(file.modifiedNs) + " " + Hex(file.path) + "\n";
    }
    return text;
}

// A line with too few or too many fields, an unknown stage, a bad number, bad hex or an empty path
// is skipped, and the other lines are still read. Repeated paths are kept as they come.
std::vector<QueuedFile> ParseQueueFile(std::string_view text) {
    std::vector<QueuedFile> files;
    std::istringstream lines{std::string(text)};
    std::string line;
    if (!std::getline(lines, line) || line != kFormatLine) return files;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string stage, size, modified, path, extra;
        if (!(fields >> stage >> size >> modified >> path) || (fields >> extra)) continue;
        const auto name = std::find_if(std::begin(kStageNames), std::end(kStageNames),
                                       [&](const StageName& n) { return n.name == stage; });
        const std::optional<std::int64_t> sizeValue = Number(size);
        const std::optional<std::int64_t> modifiedValue = Number(modified);
        std::optional<std::string> pathBytes = FromHex(path);
        if (name == std::end(kStageNames) || !sizeValue || !modifiedValue || !pathBytes ||
            pathBytes->empty())
            continue;
        files.push_back({std::move(*pathBytes), *sizeValue, *modifiedValue, name->stage});
    }
    return files;
}

// The restored flag makes only the first call read the file; later calls change nothing.
void RestoreUploadQueue(shell::App& app) {
    int restored = 0;
    app.uploads.queueState.update([&](State& state) {
        if (state.restored) return;
        state.restored = true;
        const std::string memberId = app.session.memberId();
        std::vector<QueuedFile> kept;
        std::error_code error;
        const fs::path stateFile = QueueFileOf(memberId);
        if (!memberId.empty() && fs::is_regular_file(stateFile, error)) {
            std::ifstream in(stateFile, std::ios::binary);
            kept = ParseQueueFile(std::string(std::istreambuf_iterator<char>(in), {}));
        }
        for (QueuedFile& file : kept) {
            const std::optional<FileStamp> stamp = StampOf(file.path);
            // A path chosen again before the restore keeps its place. A Waiting record takes the
            // kept stamp as Begun, so its next start continues, but only if the kept record had
            // begun and the file is unchanged.
            if (QueuedFile* chosen = Any(state, file.path)) {
                // Chosen again meanwhile: it still goes on where it stopped, if unchanged.
                if (file.stage != Stage::Waiting && chosen->stage == Stage::Waiting && stamp &&
                    Unchanged(file, *stamp))
                    *chosen = {file.path, file.size, file.modifiedNs, Stage::Begun};
                continue;
            }
            // A missing or changed file is logged and not taken back. The Write below then leaves
            // it out of the file too.
            if (!stamp || !Unchanged(file, *stamp)) {
                app.log(text::Gbk(stamp ? "上传队列中的文件已被修改，已移出队列："
                                        : "上传队列中的文件已不存在，已移出队列：") +
                        file.path + "\r\n");
                continue;
            }
            // Failed becomes Begun so that Queued finds the record again and BeginQueuedFile
            // continues it.
            if (file.stage == Stage::Failed) file.stage = Stage::Begun;
            app.ui.addItem(main_window::kWindow, main_window::kUploadQueue, file.path);
            state.files.push_back(std::move(file));
            ++restored;
        }
        // This is the first write the flag allows. It drops the files left out above and records
        // files chosen before the restore.
        Write(app, state);
    });
    if (restored > 0)
        app.log(text::Gbk("已恢复上次未完成的上传：") + std::to_string(restored) +
                text::Gbk("个文件，点击“上传”继续。\r\n"));
}

void KeepQueuedFiles(shell::App& app, const std::vector<std::string>& paths) {
    ChangeQueue(app, [&](State& state) {
        for (const std::string& path : paths) {
            // A path already recorded is not added twice. A Failed record chosen again becomes
            // Begun, which keeps its stamp so that the upload can continue.
            if (QueuedFile* file = Any(state, path)) {
                // Chosen again after it failed: queued, to continue where it stopped.
                if (file->stage == Stage::Failed) file->stage = Stage::Begun;
                continue;
            }
            state.files.push_back(NewQueuedFile(path));
        }
    });
}

void ForgetQueuedFile(shell::App& app, const std::string& path) {
    ChangeQueue(app, [&](State& state) {
        // Only a non-failed record is removed; a Failed record of the same path stays in the file.
        if (QueuedFile* file = Queued(state, path))
            state.files.erase(state.files.begin() + (file - state.files.data()));
    });
}

// Traced: a Begun record whose stamp matches gives true. A Waiting or changed record gives false,
// and its stamp is refreshed. A missing file gives false, and the old stamp is kept. A path with
// no record gets a new one first.
bool BeginQueuedFile(shell::App& app, const std::string& path) {
    bool continues = false;
    ChangeQueue(app, [&](State& state) {
        QueuedFile* file = Queued(state, path);
        if (!file) {
            state.files.push_back(NewQueuedFile(path));
            file = &state.files.back();
        }
        const std::optional<FileStamp> stamp = StampOf(path);
        continues = file->stage == Stage::Begun && stamp && Unchanged(*file, *stamp);
        // What the server holds from now on is of the file as it is now.
        if (stamp && !continues) {
            file->size = stamp->size;
            file->modifiedNs = stamp->modifiedNs;
        }
        file->stage = Stage::Begun;
    });
    return continues;
}

void EndQueuedFile(shell::App& app, const std::string& path, bool keep) {
    ChangeQueue(app, [&](State& state) {
        // A path with no non-failed record is left as it is.
        QueuedFile* file = Queued(state, path);
        if (!file) return;
        if (keep) {
            file->stage = Stage::Failed;
            return;
        }
        state.files.erase(state.files.begin() + (file - state.files.data()));
    });
}

void RemoveSelectedFromUploadQueue(shell::App& app) {
    // The selected text is taken before files::RemoveFromUploadQueue runs. With no selection, no
    // record is forgotten.
    const std::string path = app.ui.selectedText(main_window::kWindow, main_window::kUploadQueue);
    files::RemoveFromUploadQueue(app);
    if (!path.empty()) ForgetQueuedFile(app, path);
}

}  // namespace corvale::updown
