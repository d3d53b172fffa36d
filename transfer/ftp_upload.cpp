#include "transfer/ftp_upload.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "text/charset.h"
#include "text/text.h"
#include "transfer/ftp_control.h"
#include "transfer/retry_policy.h"
#include "transfer/socket_io.h"

namespace corvale::transfer {

namespace {

using detail::FtpControl;
using detail::FtpReply;
using detail::FtpTarget;
using detail::PassivePort;
using detail::Socket;
using detail::TaskState;
using detail::WaitResult;

constexpr int kMaxBlockSize = 1 << 20;
constexpr std::size_t kReadRunBytes = 256 * 1024;  // what one read of the file asks for
constexpr int kQuitWaitMs = 1000;
constexpr std::int64_t kTailCheckBytes = 64 * 1024;  // read back before a continuation
constexpr char kAnonymousUser[] = "anonymous";
constexpr char kAnonymousPassword[] = "anonymous@example.com";

// Extensions (any letter case) of text formats: the only files transfer type 3 sends in ASCII
// mode. ASCII mode may alter bytes (a CR at the end of the file is lost, some servers change
// every line end), which only a text file can bear.
constexpr std::string_view kTextExtensions[] = {".txt",  ".text", ".htm",  ".html", ".xml",
                                                ".csv",  ".ini",  ".log",  ".css",  ".js",
                                                ".json", ".md",   ".conf", ".cfg"};

// Transfer type 3 takes the file's extension (its last "." to the end): ASCII mode for a text
// format, unless the extension is also on the task's binary list; binary for everything else,
// a name without "." included.
bool SendsAsBinary(const TaskParam& task) {
    if (task.transferType == TransferType::Ascii) return false;
    if (task.transferType != TransferType::ByExtension) return true;
    const std::string_view path = task.localPath;
    const std::size_t nameStart =
        path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < nameStart) return true;
    const std::string extension = text::ToLowerAscii(path.substr(dot));
    const bool textFormat = std::find(std::begin(kTextExtensions), std::end(kTextExtensions),
                                      extension) != std::end(kTextExtensions);
    return !textFormat || text::Contains(task.binaryExtensions, path.substr(dot));
}

std::string PortCommand(const detail::Endpoint& listening) {
    std::string host = listening.hostText();
    const int port = listening.port();
    if (listening.family() == AF_INET6) return "EPRT |2|" + host + "|" + std::to_string(port) + "|";
    for (char& c : host)
        if (c == '.') c = ',';
    return "PORT " + host + "," + std::to_string(port / 256) + "," + std::to_string(port % 256);
}

// Appends block to wire with every LF sent as CRLF, as ASCII mode requires on the wire. A CR
// already in the file stays: the receiving side turns CRLF back into its own line end, so the
// file arrives with its original bytes.
void AppendAscii(const char* block, std::size_t size, std::string* wire) {
    for (std::size_t i = 0; i < size; ++i) {
        if (block[i] == '\n') wire->push_back('\r');
        wire->push_back(block[i]);
    }
}

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// How one try of an upload ended; a step gives nullopt to let the try go on.
enum class TryEnd { Stored, Transient, Permanent };
using Verdict = std::optional<TryEnd>;

// Whether the server answers SIZE, as far as a try has seen.
enum class ServerSize { NotAsked, Answered, NotOffered };

// The last bytes the server holds of the file, against the local file's bytes there.
enum class HeldTail { Same, Differs, CannotTell, Fault };

// The steps of one upload: tries of connect, log in, TYPE, [what the server holds], store,
// [SIZE], QUIT. Every fault is put into words for the support log.
class UploadJob {
public:
    UploadJob(TaskState& state, const std::atomic<bool>& closing)
        : state_(state), task_(state.task), stop_(state.stopRequested), closing_(closing) {}

    UploadOutcome Run() {
        const std::optional<FtpTarget> target = detail::ParseFtpUrl(task_.remoteUrl);
        if (!target) return Failed("unusable target URL or file name");
        if (!OpenLocalFile()) return Failed(fault_);
        Notice(NoticeSize, static_cast<double>(fileSize_));
        binary_ = SendsAsBinary(task_);
        // An earlier run may have sent any part of the file; this one has sent nothing yet.
        sentEnd_ = task_.continueFromServer ? fileSize_ : 0;
        bool askServer = task_.continueFromServer && binary_;
        for (int attempt = 1;; ++attempt) {
            sentThisTry_ = 0;
            const TryEnd end = Try(*target, askServer);
            control_.reset();
            data_.reset();
            listener_.reset();
            if (end == TryEnd::Stored) return UploadOutcome::Stored;
            if (end == TryEnd::Permanent) return Failed(fault_);
            if (stop_.load()) return Failed("stopped", UploadOutcome::FailedCanContinue);
            if (attempt == kMaxTries)
                return Failed(fault_ + " (try " + std::to_string(attempt) + " of " +
                                  std::to_string(kMaxTries) + ")",
                              UploadOutcome::FailedCanContinue);
            detail::Message(task_, "upload try " + std::to_string(attempt) + " of " +
                                       std::to_string(kMaxTries) + " failed: " + fault_);
            if (sentThisTry_ == 0 && !WaitBeforeTry(attempt + 1))
                return Failed("stopped", UploadOutcome::FailedCanContinue);
            askServer = binary_ && serverSize_ != ServerSize::NotOffered;
        }
    }

private:
    int ConnectMs() const { return std::max(1, task_.connectTimeoutMs); }
    int SendMs() const { return std::max(1, task_.sendTimeoutMs); }
    int ReceiveMs() const { return std::max(1, task_.receiveTimeoutMs); }

    void Notice(int code, double value) {
        if (!closing_.load()) detail::Notify(task_, code, value);
    }

    UploadOutcome Failed(const std::string& why,
                         UploadOutcome outcome = UploadOutcome::FailedForGood) {
        detail::Message(task_, "upload failed: " + why);
        return outcome;
    }

    Verdict Transient(const std::string& why) {
        fault_ = why;
        return TryEnd::Transient;
    }
    Verdict Permanent(const std::string& why) {
        fault_ = why;
        return TryEnd::Permanent;
    }
    HeldTail TailFault(const std::string& why) {
        fault_ = why;
        return HeldTail::Fault;
    }

    // A reply outside low..high ends the try: no reply (connection lost, time-out) and the
    // transient negative replies (4xx) for another try, anything else for good.
    Verdict Expect(const FtpReply& reply, int low, int high, const char* step) {
        if (reply.code >= low && reply.code <= high) return std::nullopt;
        if (stop_.load()) return Transient("stopped");
        if (reply.code == 0) return Transient(std::string(step) + ": no reply");
        const std::string why = std::string(step) + ": " + reply.text;
        return reply.code >= 400 && reply.code < 500 ? Transient(why) : Permanent(why);
    }

    FtpReply Command(const std::string& command) { return control_->Command(command, ReceiveMs()); }

    // Waits out the pause before try `next`; false when stopped meanwhile.
    bool WaitBeforeTry(int next) {
        const auto until = std::chrono::steady_clock::now() + RetryWait(next);
        while (std::chrono::steady_clock::now() < until) {
            if (stop_.load()) return false;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                until - std::chrono::steady_clock::now(), std::chrono::milliseconds(100)));
        }
        return !stop_.load();
    }

    TryEnd Try(const FtpTarget& target, bool askServer) {
        if (Verdict end = Connect(target)) return *end;
        if (Verdict end = LogIn()) return *end;
        if (Verdict end = Expect(Command(binary_ ? "TYPE I" : "TYPE A"), 200, 299, "TYPE"))
            return *end;
        std::int64_t from = 0;
        if (askServer) {
            std::optional<std::int64_t> held;
            if (Verdict end = AskWhatTheServerHolds(target, &held)) return *end;
            from = held.value_or(0);
            if (from > 0 && from == fileSize_) {  // an earlier try got it all there
                state_.bytes = from;
                Notice(NoticeContinued, static_cast<double>(from));
                Quit();
                return TryEnd::Stored;
            }
        }
        if (Verdict end = Store(target, from)) return *end;
        if (Verdict end = ConfirmStoredSize(target)) return *end;
        Quit();
        return TryEnd::Stored;
    }

    void Quit() { control_->Command("QUIT", std::min(ReceiveMs(), kQuitWaitMs)); }

    bool OpenLocalFile() {
        bool clean = false;
        const std::string utf8Path = text::ToUtf8(task_.localPath, &clean);
        if (!clean || utf8Path.empty()) {
            fault_ = "local path is not clean GBK text";
            return false;
        }
        file_.fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (file_.fd < 0 || ::fstat(file_.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            fault_ = "cannot read the local file";
            return false;
        }
        fileSize_ = info.st_size;
        return true;
    }

    Verdict Connect(const FtpTarget& target) {
        std::string error;
        Socket socket = detail::ConnectTcp(target.host, target.port, ConnectMs(), stop_, &error);
        if (!socket.valid()) return Transient("connect: " + error);
        control_.emplace(std::move(socket), stop_);
        return Expect(control_->ReadReply(ReceiveMs()), 200, 299, "greeting");
    }

    Verdict LogIn() {
        const bool anonymous = task_.userName.empty();
        const std::string user = anonymous ? kAnonymousUser : task_.userName;
        const std::string password =
            anonymous || task_.password.empty() ? kAnonymousPassword : task_.password;
        for (const std::string& value : {user, password})
            if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
                return Permanent("user name or password holds a line break");

        const FtpReply userReply = Command("USER " + user);
        if (userReply.code == 230) return std::nullopt;
        if (userReply.code != 331 && userReply.code != 332)
            return Expect(userReply, 230, 230, "USER");
        return Expect(Command("PASS " + password), 230, 239, "PASS");
    }

    // What the server holds of the target that may stay: a beginning of the local file, as SIZE
    // tells and the last bytes confirm. nullopt (start over) when the server has nothing, does
    // not answer SIZE, holds more than was ever sent, or holds other bytes.
    Verdict AskWhatTheServerHolds(const FtpTarget& target, std::optional<std::int64_t>* held) {
        const FtpReply reply = Command("SIZE " + target.path);
        if (reply.code == 0 || (reply.code >= 400 && reply.code < 500))
            return Expect(reply, 213, 213, "SIZE");
        if (reply.code == 550) {  // no such file: nothing arrived
            serverSize_ = ServerSize::Answered;
            return std::nullopt;
        }
        const std::optional<std::int64_t> size = detail::SizeOfReply(reply.text);
        if (!size) {
            serverSize_ = ServerSize::NotOffered;
            detail::Message(task_, "the server does not tell a file's size: the file starts over");
            return std::nullopt;
        }
        serverSize_ = ServerSize::Answered;
        if (*size == 0) return std::nullopt;
        if (*size > sentEnd_) {
            detail::Message(task_, "the server holds " + std::to_string(*size) + " bytes, more " +
                                       "than were sent: the file starts over");
            return std::nullopt;
        }
        switch (CheckHeldTail(target, *size)) {
            case HeldTail::Fault:
                return TryEnd::Transient;
            case HeldTail::Differs:
                detail::Message(task_, "the server's copy is not the local file's beginning: " +
                                           std::string("the file starts over"));
                return std::nullopt;
            case HeldTail::Same:
            case HeldTail::CannotTell:
                *held = *size;
                return std::nullopt;
        }
        return std::nullopt;
    }

    // Reads back the last (up to kTailCheckBytes) bytes of the `held` the server holds and
    // compares them with the local file's bytes there: a file changed on the server between
    // tries (another upload of the same name) is then sent anew rather than continued. A
    // server that refuses REST or RETR cannot be checked; SIZE alone is trusted then.
    HeldTail CheckHeldTail(const FtpTarget& target, std::int64_t held) {
        const std::int64_t length = std::min<std::int64_t>(held, kTailCheckBytes);
        const std::int64_t from = held - length;
        if (Verdict end = OpenData())
            return *end == TryEnd::Transient ? HeldTail::Fault : HeldTail::CannotTell;
        if (from > 0) {
            const FtpReply rest = Command("REST " + std::to_string(from));
            if (rest.code == 0) return TailFault("REST: no reply");
            if (rest.code != 350) {
                restRefused_ = true;
                return HeldTail::CannotTell;
            }
        }
        const FtpReply retr = Command("RETR " + target.path);
        if (retr.code == 0) return TailFault("RETR: no reply");
        if (!retr.positivePreliminary()) return HeldTail::CannotTell;
        if (listener_.valid() && AcceptActiveData().has_value()) return HeldTail::Fault;

        std::string serverBytes(static_cast<std::size_t>(length), '\0');
        std::size_t got = 0;
        while (got < serverBytes.size()) {
            std::size_t received = 0;
            if (detail::ReceiveSome(data_.fd(), serverBytes.data() + got, serverBytes.size() - got,
                                    ReceiveMs(), stop_, &received) != WaitResult::Ready)
                return TailFault("reading back the server's copy");
            if (received == 0) break;
            got += received;
        }
        data_.reset();  // what follows (if the file grew) is not needed
        if (control_->ReadReply(ReceiveMs()).code == 0)
            return TailFault("RETR: no reply at the end");
        if (got != serverBytes.size()) return HeldTail::Differs;
        std::string localBytes(serverBytes.size(), '\0');
        if (::pread(file_.fd, localBytes.data(), localBytes.size(), from) !=
            static_cast<ssize_t>(localBytes.size()))
            return HeldTail::Differs;
        return localBytes == serverBytes ? HeldTail::Same : HeldTail::Differs;
    }

    // Passive mode first; any PASV reply other than 227 falls back to active mode. The data
    // connection goes to the control connection's peer, whatever address the reply names, so
    // that a reply cannot send the upload to a third host.
    Verdict OpenData() {
        data_.reset();
        listener_.reset();
        const FtpReply reply = Command("PASV");
        if (reply.code == 0) return Expect(reply, 227, 227, "PASV");
        const int port = reply.code == 227 ? PassivePort(reply.text) : -1;
        if (port > 0) {
            detail::Endpoint endpoint = detail::PeerEndpoint(control_->fd());
            endpoint.setPort(port);
            std::string error;
            data_ = detail::ConnectEndpoint(endpoint, ConnectMs(), stop_, &error);
            if (data_.valid()) return std::nullopt;
            return Transient("data connection: " + error);
        }
        if (!passiveRefusedTold_) {
            detail::Message(task_, "passive mode refused, using active mode");
            passiveRefusedTold_ = true;
        }
        std::string error;
        listener_ = detail::ListenBeside(control_->fd(), &listening_, &error);
        if (!listener_.valid()) return Transient("listen: " + error);
        return Expect(Command(PortCommand(listening_)), 200, 299, "PORT");
    }

    Verdict AcceptActiveData() {
        detail::Endpoint peer;
        data_ = detail::AcceptOne(listener_.fd(), ConnectMs(), stop_, &peer);
        listener_.reset();
        if (!data_.valid()) return Transient("the server did not open the data connection");
        if (peer.hostText() != detail::PeerEndpoint(control_->fd()).hostText()) {
            data_.reset();
            return Permanent("data connection from a foreign address");
        }
        return std::nullopt;
    }

    // Sends the file from byte `from` on: REST + STOR, or APPE once REST has been refused (the
    // server then appends to the `from` bytes it holds).
    Verdict Store(const FtpTarget& target, std::int64_t from) {
        if (Verdict end = OpenData()) return end;
        std::string verb = "STOR";
        if (from > 0 && !restRefused_) {
            const FtpReply rest = Command("REST " + std::to_string(from));
            if (rest.code == 0 || (rest.code >= 400 && rest.code < 500))
                return Expect(rest, 350, 350, "REST");
            if (rest.code != 350) {
                restRefused_ = true;
                detail::Message(task_, "REST refused, appending with APPE");
            }
        }
        if (from > 0 && restRefused_) verb = "APPE";
        if (Verdict end = Expect(Command(verb + " " + target.path), 100, 199, verb.c_str()))
            return end;
        if (listener_.valid())
            if (Verdict end = AcceptActiveData()) return end;
        state_.bytes = from;
        if (from > 0) {
            detail::Message(task_, "continuing at byte " + std::to_string(from) + " of " +
                                       std::to_string(fileSize_));
            Notice(NoticeContinued, static_cast<double>(from));
        }
        if (Verdict end = SendFile(from)) return end;
        data_.reset();  // closing the data connection marks the end of the file
        return Expect(control_->ReadReply(ReceiveMs()), 226, 250, "end of transfer");
    }

    // A binary file counts as stored once the server's size is the local file's: a server that
    // confirmed a transfer it did not keep whole is caught here, and the next try goes on from
    // what it holds.
    Verdict ConfirmStoredSize(const FtpTarget& target) {
        if (!binary_ || serverSize_ == ServerSize::NotOffered) return std::nullopt;
        const FtpReply reply = Command("SIZE " + target.path);
        if (reply.code == 0 || (reply.code >= 400 && reply.code < 500))
            return Expect(reply, 213, 213, "SIZE after the transfer");
        const std::optional<std::int64_t> size = detail::SizeOfReply(reply.text);
        if (!size && reply.code != 550) {
            serverSize_ = ServerSize::NotOffered;
            return std::nullopt;
        }
        serverSize_ = ServerSize::Answered;
        if (size == fileSize_) return std::nullopt;
        return Transient("the server holds " + (size ? std::to_string(*size) : "no") + " of " +
                         std::to_string(fileSize_) + " bytes after the transfer");
    }

    // The file goes out block by block (one send, one notice and one send time-out per block of
    // the task's size), read a run of whole blocks at a time: one read per block made reading
    // half of all the system calls of an upload.
    Verdict SendFile(std::int64_t from) {
        if (::lseek(file_.fd, from, SEEK_SET) != from) return Permanent("seeking the local file");
        const std::size_t blockSize =
            static_cast<std::size_t>(std::clamp(task_.sendBlockSize, 1, kMaxBlockSize));
        std::vector<char> run(blockSize * std::max<std::size_t>(1, kReadRunBytes / blockSize));
        std::string wire;
        const auto started = std::chrono::steady_clock::now();
        for (;;) {
            if (stop_.load()) return Transient("stopped");
            const ssize_t got = ::read(file_.fd, run.data(), run.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return Permanent("reading the local file");
            if (got == 0) return std::nullopt;
            for (std::size_t at = 0; at < static_cast<std::size_t>(got); at += blockSize) {
                if (at > 0 && stop_.load()) return Transient("stopped");
                const std::size_t size = std::min(blockSize, static_cast<std::size_t>(got) - at);
                if (Verdict end = SendBlock(run.data() + at, size, &wire)) return end;
                state_.bytes += static_cast<std::int64_t>(size);
                sentThisTry_ += static_cast<std::int64_t>(size);
                sentEnd_ = std::max(sentEnd_, state_.bytes.load());
                Notice(NoticeBlock, static_cast<double>(size));
                KeepSpeedLimit(started);
            }
        }
    }

    Verdict SendBlock(const char* data, std::size_t size, std::string* wire) {
        if (!binary_) {
            wire->clear();
            AppendAscii(data, size, wire);
            data = wire->data();
            size = wire->size();
        }
        switch (detail::SendAll(data_.fd(), data, size, SendMs(), stop_)) {
            case WaitResult::Ready:
                return std::nullopt;
            case WaitResult::TimedOut:
                return Transient("send timed out");
            case WaitResult::Stopped:
                return Transient("stopped");
            case WaitResult::Failed:
                return Transient("data connection lost");
        }
        return Transient("data connection lost");
    }

    // Sleeps while the bytes sent by this try are ahead of the speed limit.
    void KeepSpeedLimit(std::chrono::steady_clock::time_point started) {
        if (task_.speedLimit <= 0) return;
        const auto due =
            started + std::chrono::milliseconds(sentThisTry_ * 1000 / task_.speedLimit);
        while (!stop_.load() && std::chrono::steady_clock::now() < due)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                due - std::chrono::steady_clock::now(), std::chrono::milliseconds(100)));
    }

    TaskState& state_;
    const TaskParam& task_;
    const std::atomic<bool>& stop_;
    const std::atomic<bool>& closing_;
    FileDescriptor file_;
    std::int64_t fileSize_ = 0;
    bool binary_ = true;
    std::string fault_;
    std::int64_t sentEnd_ = 0;      // the furthest byte of the file any try has sent
    std::int64_t sentThisTry_ = 0;  // file bytes the current try has sent
    ServerSize serverSize_ = ServerSize::NotAsked;
    bool restRefused_ = false;
    bool passiveRefusedTold_ = false;
    std::optional<FtpControl> control_;
    Socket listener_;
    detail::Endpoint listening_;
    Socket data_;
};

}  // namespace

FtpUpload::~FtpUpload() { Close(); }

void FtpUpload::Close() {
    closing_.store(true);
    threads_.StopAll();
}

bool FtpUpload::Start(const TaskParam& task) {
    if (closing_.load()) return false;
    TaskParam upload = task;
    upload.kind = TaskKind::Upload;
    auto state = std::make_shared<TaskState>(std::move(upload));
    {
        std::lock_guard lock(mutex_);
        current_ = state;
    }
    threads_.Launch(state, [this, state] { Run(state); });
    return true;
}

void FtpUpload::Run(const std::shared_ptr<TaskState>& state) {
    lastOutcome_.store(UploadJob(*state, closing_).Run());
    state->running.store(false);
    if (!closing_.load())
        detail::Notify(state->task, NoticeEnded, static_cast<double>(state->bytes.load()));
}

std::int64_t FtpUpload::BytesTransferred() const {
    std::lock_guard lock(mutex_);
    return current_ && current_->running.load() ? current_->bytes.load() : 0;
}

bool FtpUpload::Running() const {
    std::lock_guard lock(mutex_);
    return current_ && current_->running.load();
}

void FtpUpload::Stop() { threads_.StopAll(); }

}  // namespace corvale::transfer
