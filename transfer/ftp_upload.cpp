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
#include "transfer/socket_io.h"

namespace corvale::transfer {

namespace {

using detail::FtpControl;
using detail::FtpReply;
using detail::FtpTarget;
using detail::Socket;
using detail::TaskState;
using detail::WaitResult;

constexpr int kMaxBlockSize = 1 << 20;
constexpr std::size_t kReadRunBytes = 256 * 1024;  // what one read of the file asks for
constexpr int kQuitWaitMs = 1000;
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
    if (task.transferType == TypeAscii) return false;
    if (task.transferType != TypeByExtension) return true;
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

// Numbers h1,h2,h3,h4,p1,p2 of a 227 reply; the port, or -1 when they are not there.
int PassivePort(const std::string& replyText) {
    std::size_t position = replyText.find_first_of("0123456789", 4);
    std::vector<int> numbers;
    while (position < replyText.size() && numbers.size() < 6) {
        int value = 0;
        std::size_t digits = 0;
        while (position < replyText.size() &&
               std::isdigit(static_cast<unsigned char>(replyText[position])) && digits < 4) {
            value = value * 10 + (replyText[position++] - '0');
            ++digits;
        }
        if (digits == 0 || value > 255) return -1;
        numbers.push_back(value);
        if (numbers.size() < 6) {
            if (position >= replyText.size() || replyText[position] != ',') return -1;
            ++position;
        }
    }
    if (numbers.size() != 6) return -1;
    const int port = numbers[4] * 256 + numbers[5];
    return port > 0 ? port : -1;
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

// The steps of one upload. Every failure returns false after a message saying why.
class UploadJob {
public:
    UploadJob(TaskState& state, const std::atomic<bool>& closing)
        : state_(state), task_(state.task), stop_(state.stopRequested), closing_(closing) {}

    bool Run() {
        const std::optional<FtpTarget> target = detail::ParseFtpUrl(task_.remoteUrl);
        if (!target) return Fail("unusable target URL or file name");
        if (!OpenLocalFile()) return false;
        Notice(NoticeSize, static_cast<double>(fileSize_));
        if (!Connect(*target) || !LogIn()) return false;
        if (!Expect(control_->Command(SendsAsBinary(task_) ? "TYPE I" : "TYPE A", ReceiveMs()), 200,
                    299, "TYPE"))
            return false;
        if (!Store(*target)) return false;
        control_->Command("QUIT", std::min(ReceiveMs(), kQuitWaitMs));  // answer not needed
        return true;
    }

private:
    int ConnectMs() const { return std::max(1, task_.connectTimeoutMs); }
    int SendMs() const { return std::max(1, task_.sendTimeoutMs); }
    int ReceiveMs() const { return std::max(1, task_.receiveTimeoutMs); }

    void Notice(int code, double value) {
        if (!closing_.load()) detail::Notify(task_, code, value);
    }

    bool Fail(const std::string& why) {
        detail::Message(task_, "upload failed: " + why);
        return false;
    }

    bool Expect(const FtpReply& reply, int low, int high, const char* step) {
        if (reply.code >= low && reply.code <= high) return true;
        if (stop_.load()) return Fail("stopped");
        return Fail(std::string(step) + ": " + (reply.code ? reply.text : "no reply"));
    }

    bool OpenLocalFile() {
        bool clean = false;
        const std::string utf8Path = text::ToUtf8(task_.localPath, &clean);
        if (!clean || utf8Path.empty()) return Fail("local path is not clean GBK text");
        file_.fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (file_.fd < 0 || ::fstat(file_.fd, &info) != 0 || !S_ISREG(info.st_mode))
            return Fail("cannot read the local file");
        fileSize_ = info.st_size;
        return true;
    }

    bool Connect(const FtpTarget& target) {
        std::string error;
        Socket socket = detail::ConnectTcp(target.host, target.port, ConnectMs(), stop_, &error);
        if (!socket.valid()) return Fail("connect: " + error);
        control_.emplace(std::move(socket), stop_);
        return Expect(control_->ReadReply(ReceiveMs()), 200, 299, "greeting");
    }

    bool LogIn() {
        const bool anonymous = task_.userName.empty();
        const std::string user = anonymous ? kAnonymousUser : task_.userName;
        const std::string password =
            anonymous || task_.password.empty() ? kAnonymousPassword : task_.password;
        for (const std::string& value : {user, password})
            if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
                return Fail("user name or password holds a line break");

        const FtpReply userReply = control_->Command("USER " + user, ReceiveMs());
        if (userReply.code == 230) return true;
        if (userReply.code != 331 && userReply.code != 332)
            return Expect(userReply, 230, 230, "USER");
        return Expect(control_->Command("PASS " + password, ReceiveMs()), 230, 239, "PASS");
    }

    // Passive mode first; any PASV reply other than 227 falls back to active mode. The data
    // connection goes to the control connection's peer, whatever address the reply names, so
    // that a reply cannot send the upload to a third host.
    bool OpenData() {
        const FtpReply reply = control_->Command("PASV", ReceiveMs());
        if (reply.code == 0) return Expect(reply, 227, 227, "PASV");
        const int port = reply.code == 227 ? PassivePort(reply.text) : -1;
        if (port > 0) {
            detail::Endpoint endpoint = detail::PeerEndpoint(control_->fd());
            endpoint.setPort(port);
            std::string error;
            data_ = detail::ConnectEndpoint(endpoint, ConnectMs(), stop_, &error);
            return data_.valid() || Fail("data connection: " + error);
        }
        detail::Message(task_, "passive mode refused, using active mode");
        std::string error;
        listener_ = detail::ListenBeside(control_->fd(), &listening_, &error);
        if (!listener_.valid()) return Fail("listen: " + error);
        return Expect(control_->Command(PortCommand(listening_), ReceiveMs()), 200, 299, "PORT");
    }

    bool AcceptActiveData() {
        detail::Endpoint peer;
        data_ = detail::AcceptOne(listener_.fd(), ConnectMs(), stop_, &peer);
        listener_.reset();
        if (!data_.valid()) return Fail("the server did not open the data connection");
        if (peer.hostText() != detail::PeerEndpoint(control_->fd()).hostText()) {
            data_.reset();
            return Fail("data connection from a foreign address");
        }
        return true;
    }

    bool Store(const FtpTarget& target) {
        if (!OpenData()) return false;
        if (!Expect(control_->Command("STOR " + target.path, ReceiveMs()), 100, 199, "STOR"))
            return false;
        if (listener_.valid() && !AcceptActiveData()) return false;
        if (!SendFile()) return false;
        data_.reset();  // closing the data connection marks the end of the file
        return Expect(control_->ReadReply(ReceiveMs()), 226, 250, "end of transfer");
    }

    // The file goes out block by block (one send, one notice and one send time-out per block of
    // the task's size), read a run of whole blocks at a time: one read per block made reading
    // half of all the system calls of an upload.
    bool SendFile() {
        const std::size_t blockSize =
            static_cast<std::size_t>(std::clamp(task_.sendBlockSize, 1, kMaxBlockSize));
        std::vector<char> run(blockSize * std::max<std::size_t>(1, kReadRunBytes / blockSize));
        std::string wire;
        const bool binary = SendsAsBinary(task_);
        const auto started = std::chrono::steady_clock::now();
        for (;;) {
            if (stop_.load()) return Fail("stopped");
            const ssize_t got = ::read(file_.fd, run.data(), run.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return Fail("reading the local file");
            if (got == 0) return true;
            for (std::size_t at = 0; at < static_cast<std::size_t>(got); at += blockSize) {
                if (at > 0 && stop_.load()) return Fail("stopped");
                const std::size_t size = std::min(blockSize, static_cast<std::size_t>(got) - at);
                if (!SendBlock(run.data() + at, size, binary, &wire)) return false;
                state_.bytes += static_cast<std::int64_t>(size);
                Notice(NoticeBlock, static_cast<double>(size));
                KeepSpeedLimit(started);
            }
        }
    }

    bool SendBlock(const char* data, std::size_t size, bool binary, std::string* wire) {
        if (!binary) {
            wire->clear();
            AppendAscii(data, size, wire);
            data = wire->data();
            size = wire->size();
        }
        switch (detail::SendAll(data_.fd(), data, size, SendMs(), stop_)) {
            case WaitResult::Ready:
                return true;
            case WaitResult::TimedOut:
                return Fail("send timed out");
            case WaitResult::Stopped:
                return Fail("stopped");
            case WaitResult::Failed:
                return Fail("data connection lost");
        }
        return Fail("data connection lost");
    }

    // Sleeps while the bytes sent so far are ahead of the speed limit.
    void KeepSpeedLimit(std::chrono::steady_clock::time_point started) {
        if (task_.speedLimit <= 0) return;
        const auto due =
            started + std::chrono::milliseconds(state_.bytes.load() * 1000 / task_.speedLimit);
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
    std::optional<FtpControl> control_;
    Socket listener_;
    detail::Endpoint listening_;
    Socket data_;
};

}  // namespace

FtpUpload::~FtpUpload() {
    closing_.store(true);
    threads_.StopAll();
}

bool FtpUpload::Start(const TaskParam& task) {
    if (closing_.load()) return false;
    TaskParam upload = task;
    upload.kind = KindUpload;
    auto state = std::make_shared<TaskState>(std::move(upload));
    {
        std::lock_guard lock(mutex_);
        current_ = state;
    }
    threads_.Launch(state, [this, state] { Run(state); });
    return true;
}

void FtpUpload::Run(const std::shared_ptr<TaskState>& state) {
    const bool ok = UploadJob(*state, closing_).Run();
    lastTaskOk_.store(ok);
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
