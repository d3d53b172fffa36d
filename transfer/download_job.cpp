#include "transfer/download_job.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "text/charset.h"
#include "transfer/download_name.h"
#include "transfer/engine_url.h"
#include "transfer/retry_policy.h"

namespace corvale::transfer::detail {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxConnections = 16;
constexpr std::int64_t kMinRegionSize = 64 * 1024;
constexpr int kMaxAlternativeNames = 99;
constexpr int kMaxRedirects = 5;
constexpr int kPollSliceMs = 100;
constexpr int kMaxFirstPauseMs = 200;
// How often the record of the written ranges is brought up to date while bytes arrive: every
// second or every 2 MiB, so a program killed meanwhile fetches little again.
constexpr auto kSaveInterval = std::chrono::seconds(1);
constexpr std::int64_t kSaveBytes = 2 << 20;
// Reads are at least 64 KiB, whatever smaller receive block the task asks for: every read costs
// curl a poll and a receive and us a write, and with the download window's 10240-byte blocks
// that took a fifth more system time per GiB than one curl connection reading 100 KiB at a time.
constexpr long kMinReceiveBuffer = 64 * 1024;
constexpr long kMaxReceiveBuffer = 512 * 1024;
constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)";
constexpr char kAnonymousPassword[] = "anonymous@example.com";
constexpr char kPartSuffix[] = ".part";

// host[:port] of the URL as written, without any user name or password.
std::string Authority(std::string_view url) {
    const std::optional<EngineUrl> parsed = ParseEngineUrl(url);
    return parsed ? parsed->authority : std::string();
}

// "bytes first-last/total"; false when the value is not of that form.
bool ParseContentRange(std::string_view value, std::int64_t* first, std::int64_t* last,
                       std::int64_t* total) {
    if (!StartsWithIgnoringCase(value, "bytes ")) return false;
    value.remove_prefix(6);
    std::int64_t* targets[] = {first, last, total};
    const char separators[] = {'-', '/', '\0'};
    for (int i = 0; i < 3; ++i) {
        std::int64_t number = 0;
        std::size_t digits = 0;
        while (digits < value.size() && std::isdigit(static_cast<unsigned char>(value[digits]))) {
            if (number > (std::numeric_limits<std::int64_t>::max() - 9) / 10) return false;
            number = number * 10 + (value[digits] - '0');
            ++digits;
        }
        if (digits == 0) return false;
        *targets[i] = number;
        value.remove_prefix(digits);
        if (separators[i] != '\0') {
            if (value.empty() || value.front() != separators[i]) return false;
            value.remove_prefix(1);
        }
    }
    return value.empty();
}

std::string_view TrimLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return line;
}

// The value of header `name` when line is that header, else nullopt.
std::optional<std::string> HeaderValue(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':' ||
        !StartsWithIgnoringCase(line, name))
        return std::nullopt;
    return std::string(TrimLine(line.substr(name.size() + 1)));
}

// An HTML answer is a web page: it is kept only under a name that says so, never in the place
// of the file that was asked for (an error page of a gateway, a login page).
bool IsWebPageAnswer(std::string_view contentType) {
    return StartsWithIgnoringCase(TrimLine(contentType), "text/html");
}

bool NamesWebPage(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string_view extension = std::string_view(name).substr(dot);
    for (std::string_view page :
         {".htm", ".html", ".xhtml", ".shtml", ".php", ".asp", ".aspx", ".jsp", ".cgi"})
        if (EqualsIgnoringCase(extension, page)) return true;
    return false;
}

// A validator for If-Range: a strong entity tag, else the date of last change.
std::string IfRangeValidator(const std::string& etag, const std::string& lastModified) {
    if (!etag.empty() && !StartsWithIgnoringCase(etag, "W/")) return etag;
    return lastModified;
}

DownloadFault FaultOfWriteError(int error) {
    return error == ENOSPC || error == EFBIG || error == EDQUOT ? DownloadFault::DiskFull
                                                                : DownloadFault::CannotWrite;
}

// An answer that is not the file: a server error (5xx) is tried again, anything else is the
// server's last word.
std::optional<DownloadFault> ClientRefusal(long status) {
    if (status >= 500) return std::nullopt;
    return DownloadFault::Refused;
}

// curl results that no second try changes.
bool PermanentCurlResult(CURLcode result) {
    switch (result) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_REMOTE_ACCESS_DENIED:
        case CURLE_REMOTE_FILE_NOT_FOUND:
        case CURLE_LOGIN_DENIED:
        case CURLE_FILESIZE_EXCEEDED:
            return true;
        default:
            return false;
    }
}

// Moves from to to, never replacing a file at to. False with errno EEXIST when to is taken.
bool RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails on a taken name just the same.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool IsUsableDownloadUrl(std::string_view url) {
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    return ParseEngineUrl(url).has_value();
}

std::vector<std::string> DownloadRequestHeaders(std::string_view url, std::int64_t rangeStart,
                                                std::string_view ifRange) {
    std::vector<std::string> lines = {
        "Host: " + Authority(url),
        "Accept: */*",
        "Referer: " + std::string(url.substr(0, url.rfind('/'))),
        std::string("User-Agent: ") + kUserAgent,
    };
    if (rangeStart >= 0) {
        lines.push_back("Range: bytes=" + std::to_string(rangeStart) + "-");
        if (!ifRange.empty()) lines.push_back("If-Range: " + std::string(ifRange));
    }
    lines.push_back("Pragma: no-cache");
    lines.push_back("Cache-Control: no-cache");
    lines.push_back("Connection: close");
    return lines;
}

DownloadJob::DownloadJob(TaskState& state, Hooks hooks)
    : state_(state), task_(state.task), hooks_(std::move(hooks)), url_(state.task.remoteUrl) {
    InitCurlOnce();
    http_ = !StartsWithIgnoringCase(url_, "ftp://");
}

DownloadJob::~DownloadJob() {
    for (auto& connection : connections_) {
        if (connection->stage == Stage::Running) curl_multi_remove_handle(multi_, connection->easy);
        curl_easy_cleanup(connection->easy);
        curl_slist_free_all(connection->headers);
    }
    if (multi_) curl_multi_cleanup(multi_);
    if (fd_ >= 0) ::close(fd_);
}

bool DownloadJob::Fail(DownloadFault fault, const std::string& why, int status) {
    if (!failed_) {
        Message(task_, "download failed: " + why);
        outcome_.fault = fault;
        outcome_.status = status;
    }
    failed_ = true;
    return false;
}

void DownloadJob::Notice(int code, double value) {
    if (!hooks_.closing->load()) Notify(task_, code, value);
}

int DownloadJob::ConnectMs() const { return std::max(1, task_.connectTimeoutMs); }
int DownloadJob::ReceiveMs() const { return std::max(1, task_.receiveTimeoutMs); }

bool DownloadJob::Run() {
    bool ok = FindTarget();
    if (ok) {
        multi_ = curl_multi_init();
        if (!multi_) ok = Fail(DownloadFault::CannotWrite, "no transfer handle");
    }
    if (ok) {
        if (continuing_ && regions_.empty()) {
            continuing_ = false;  // every byte was there already
        } else if (continuing_) {
            StartContinuation();
        } else {
            firstTries_ = 1;
            AddConnection(-1, false);
        }
        ok = (regions_.empty() && !partPath_.empty() && size_ >= 0) || Drive();
        ok = ok && Finish();
    }
    if (!ok) SaveProgress(true);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Without a record nothing could continue the part file: it goes.
    if (!ok && hooks_.recordFolder.empty() && !partPath_.empty()) {
        ::unlink(partPath_.c_str());
        partPath_.clear();
    }

    outcome_.complete = ok;
    outcome_.bytesDone = state_.bytes.load();
    outcome_.size = size_;
    outcome_.file = ok ? finalPath_ : partPath_;
    std::error_code error;
    outcome_.continuable = !ok && !hooks_.recordFolder.empty() && !partPath_.empty() &&
                           fs::is_regular_file(partPath_, error) &&
                           LoadRecord(hooks_.recordFolder, partPath_).has_value();
    return ok;
}

// --- Target and continuation ---

bool DownloadJob::FindTarget() {
    bool clean = false;
    const std::string local = text::ToUtf8(task_.localPath, &clean);
    if (!clean || local.empty())
        return Fail(DownloadFault::CannotWrite, "the local path is not clean GBK text");
    fs::path target(local);
    if (local.back() != '/') {
        wantedName_ = target.filename().string();
        target = target.has_parent_path() ? target.parent_path() : fs::path(".");
    }
    std::error_code error;
    directory_ = fs::absolute(target, error).lexically_normal();
    if (error) return Fail(DownloadFault::CannotWrite, "no usable folder");
    if (!directory_.has_filename()) directory_ = directory_.parent_path();
    if (hooks_.recordFolder.empty()) return true;

    // The same address into the same folder continues what an earlier task left.
    for (const PartRecord& record : ListRecords(hooks_.recordFolder)) {
        if (record.url != task_.remoteUrl || record.partFile.parent_path() != directory_) continue;
        if (ContinueFromRecord(record)) break;
    }
    return true;
}

bool DownloadJob::ContinueFromRecord(const PartRecord& record) {
    const int fd = ::open(record.partFile.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    struct stat status {};
    if (fd < 0) return false;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    partPath_ = record.partFile;
    finalPath_ = record.finalFile;
    if (hooks_.onFileChosen) hooks_.onFileChosen(partPath_);
    // A part file of another size than its record's total cannot be trusted: it is written
    // again from the start, in the same place.
    if (record.size <= 0 || status.st_size != record.size) return true;

    size_ = record.size;
    etag_ = record.etag;
    lastModified_ = record.lastModified;
    for (const auto& [start, end] : record.missing())
        regions_.push_back({start, end, start, -1, 0, start});
    state_.bytes = record.bytesWritten();
    outcome_.resumedFrom = record.bytesWritten();
    continuing_ = true;
    return true;
}

void DownloadJob::StartContinuation() {
    // Missing regions large enough are cut further, so the task uses its connections.
    const int wanted = http_ ? std::clamp(task_.connections, 1, kMaxConnections) : 1;
    while (static_cast<int>(regions_.size()) < wanted) {
        auto largest = std::max_element(regions_.begin(), regions_.end(), [](auto& a, auto& b) {
            return a.end - a.start < b.end - b.start;
        });
        if (largest->end - largest->start < 2 * kMinRegionSize) break;
        const std::int64_t middle = largest->start + (largest->end - largest->start) / 2;
        const Region second{middle, largest->end, middle, -1, 0, middle};
        largest->end = middle;
        regions_.insert(largest + 1, second);
    }
    if (!http_) regions_.resize(1);  // an ftp address continues the first gap; more follow
    for (Region& region : regions_) {
        region.owner = AddConnection(region.frontier, false).index;
        region.tries = 1;
    }
}

void DownloadJob::StartOver(const std::string& why, Connection* serving) {
    Message(task_, "starting over: " + why);
    for (auto& connection : connections_)
        if (connection->stage != Stage::Finished && connection.get() != serving)
            DropConnection(*connection);
    regions_.clear();
    continuing_ = false;
    rangesHonoured_ = rangesIgnored_ = false;
    etag_.clear();
    lastModified_.clear();
    size_ = -1;
    state_.bytes = 0;
    outcome_.resumedFrom = -1;
    pausedFirst_ = nullptr;
    firstTries_ = 1;
    if (!serving) AddConnection(-1, false);
}

bool DownloadJob::Finish() {
    SaveProgress(true);  // should the name not be taken, a later start finds the file complete
    // The final name only ever holds a complete file: its bytes reach the disk first.
    if (::fdatasync(fd_) != 0 && errno != EINVAL)
        return Fail(FaultOfWriteError(errno),
                    std::string("writing the file: ") + std::strerror(errno));
    if (::close(fd_) != 0) {
        fd_ = -1;
        return Fail(FaultOfWriteError(errno),
                    std::string("closing the file: ") + std::strerror(errno));
    }
    fd_ = -1;
    if (!TakeFinalName()) return false;
    if (!hooks_.recordFolder.empty()) RemoveRecord(hooks_.recordFolder, partPath_);
    if (hooks_.onFileChosen) hooks_.onFileChosen(finalPath_);
    completed_ = true;
    return true;
}

bool DownloadJob::TakeFinalName() {
    const fs::path directory = finalPath_.parent_path();
    const std::string name = finalPath_.filename().string();
    for (int attempt = 0; attempt <= kMaxAlternativeNames; ++attempt) {
        const fs::path candidate =
            attempt == 0 ? finalPath_ : directory / AlternativeName(name, attempt);
        if (RenameWithoutReplacing(partPath_, candidate)) {
            finalPath_ = candidate;
            return true;
        }
        if (errno != EEXIST)
            return Fail(DownloadFault::CannotWrite,
                        std::string("naming the file: ") + std::strerror(errno));
    }
    return Fail(DownloadFault::NameTaken, "no free name left");
}

// --- Connections ---

DownloadJob::Connection& DownloadJob::AddConnection(std::int64_t rangeStart, bool skipsWritten,
                                                    Clock::duration wait) {
    auto connection = std::make_unique<Connection>();
    connection->job = this;
    connection->index = static_cast<int>(connections_.size());
    connection->rangeStart = rangeStart;
    connection->skipsWritten = skipsWritten;
    connection->startAt = Clock::now() + wait;
    CURL* easy = connection->easy = curl_easy_init();

    curl_easy_setopt(easy, CURLOPT_URL,
                     (rangeStart >= 0 || skipsWritten ? url_ : task_.remoteUrl).c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(easy, CURLOPT_PROXY, "");  // the facilities connect directly
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectMs()));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE,
                     std::clamp(static_cast<long>(task_.receiveBlockSize), kMinReceiveBuffer,
                                kMaxReceiveBuffer));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &DownloadJob::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, connection.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DownloadJob::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, connection.get());
    if (task_.speedLimit > 0)
        curl_easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE,
                         static_cast<curl_off_t>(std::max<std::int64_t>(
                             1, task_.speedLimit / std::max(1, task_.connections))));
    if (http_) {
        // The request lines are ours, in our order: curl adds none of its own beyond the
        // request line, as it sends no User-Agent, Referer, Range or Accept-Encoding unless
        // asked, and our Host and Accept lines take the place of its own.
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
        const std::string ifRange =
            continuing_ ? IfRangeValidator(etag_, lastModified_) : std::string();
        const std::string& url = rangeStart >= 0 || skipsWritten ? url_ : task_.remoteUrl;
        for (const std::string& line : DownloadRequestHeaders(url, rangeStart, ifRange))
            connection->headers = curl_slist_append(connection->headers, line.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, connection->headers);
    } else {
        const bool anonymous = task_.userName.empty();
        curl_easy_setopt(easy, CURLOPT_USERNAME, anonymous ? "anonymous" : task_.userName.c_str());
        curl_easy_setopt(
            easy, CURLOPT_PASSWORD,
            anonymous || task_.password.empty() ? kAnonymousPassword : task_.password.c_str());
        if (rangeStart > 0)
            curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(rangeStart));
    }

    connections_.push_back(std::move(connection));
    return *connections_.back();
}

// Takes a connection out of the task for good: its regions are free, it places no more bytes.
// Safe inside curl's callbacks: the handle leaves the multi handle in Drive, not here.
void DownloadJob::DropConnection(Connection& connection) {
    if (connection.answer != Answer::Rejected) connection.answer = Answer::CutOff;
    ReleaseRegions(connection);
    if (connection.stage == Stage::Waiting) connection.stage = Stage::Finished;
}

bool DownloadJob::Drive() {
    for (;;) {
        StartDueConnections();
        if (pausedFirst_ && OthersUnderWay()) {
            curl_easy_pause(pausedFirst_->easy, CURLPAUSE_CONT);
            pausedFirst_ = nullptr;
        }
        if (state_.stopRequested.load()) return Fail(DownloadFault::Stopped, "stopped");
        if (failed_) return false;
        if (!continuing_ && Complete()) return true;
        ScheduleRetries();
        if (failed_) return false;
        if (!AnyUnderWay())
            return Complete() || Fail(DownloadFault::Interrupted, "nothing left to try");

        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            for (auto& connection : connections_)
                if (connection->easy == message->easy_handle && connection->stage == Stage::Running)
                    FinishConnection(*connection, message->data.result);
        }
        // Connections dropped inside curl's callbacks leave the multi handle here.
        for (auto& connection : connections_) {
            if (connection->stage == Stage::Running &&
                (connection->answer == Answer::CutOff || connection->answer == Answer::Rejected)) {
                curl_multi_remove_handle(multi_, connection->easy);
                connection->stage = Stage::Finished;
                if (pausedFirst_ == connection.get()) pausedFirst_ = nullptr;
            }
        }
        CancelSilentConnections();
        if (failed_) return false;
        SaveProgress(false);

        // Wait for the network, or for the next retry's time; connections the answers have
        // just asked for start at once.
        auto wait = std::chrono::milliseconds(kPollSliceMs);
        for (const auto& connection : connections_) {
            if (connection->stage != Stage::Waiting) continue;
            wait =
                std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(std::max(
                                   Clock::duration::zero(), connection->startAt - Clock::now())));
        }
        if (running > 0)
            curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait.count()), nullptr);
        else if (wait.count() > 0)
            std::this_thread::sleep_for(wait);
    }
}

// The first connection, paused by its first answer, goes on once every other connection has sent
// its request (or after a short while, should one of them be slow to connect): curl would
// otherwise read on into the first region for as long as the peer keeps sending before the
// others even connect, and on a rate-limited server they would all end that much later.
bool DownloadJob::OthersUnderWay() const {
    if (Clock::now() - pausedAt_ > std::chrono::milliseconds(kMaxFirstPauseMs)) return true;
    for (const auto& connection : connections_) {
        if (connection.get() == pausedFirst_ || connection->stage != Stage::Running) continue;
        long requestBytes = 0;
        curl_easy_getinfo(connection->easy, CURLINFO_REQUEST_SIZE, &requestBytes);
        if (requestBytes <= 0) return false;
    }
    return true;
}

void DownloadJob::StartDueConnections() {
    const auto now = Clock::now();
    for (auto& connection : connections_) {
        if (connection->stage != Stage::Waiting || connection->startAt > now) continue;
        connection->stage = Stage::Running;
        connection->lastActivity = now;
        curl_multi_add_handle(multi_, connection->easy);
    }
}

bool DownloadJob::AnyUnderWay() const {
    return std::any_of(connections_.begin(), connections_.end(),
                       [](const auto& connection) { return connection->stage != Stage::Finished; });
}

void DownloadJob::CancelSilentConnections() {
    const auto now = Clock::now();
    for (auto& connection : connections_) {
        if (connection->stage != Stage::Running || connection.get() == pausedFirst_ ||
            connection->answer == Answer::CutOff || connection->answer == Answer::Rejected)
            continue;
        // Until its first byte a connection may also spend the connect time-out.
        const int allowedMs = ReceiveMs() + (connection->anyByte ? 0 : ConnectMs());
        if (now - connection->lastActivity <= std::chrono::milliseconds(allowedMs)) continue;
        curl_multi_remove_handle(multi_, connection->easy);
        connection->stage = Stage::Finished;
        ConnectionFault(*connection, false, "no data within the receive time-out");
    }
}

void DownloadJob::FinishConnection(Connection& connection, CURLcode result) {
    curl_multi_remove_handle(multi_, connection.easy);
    connection.stage = Stage::Finished;
    if (pausedFirst_ == &connection) pausedFirst_ = nullptr;
    // An empty body never reaches OnBody: its answer is checked here.
    if (result == CURLE_OK && connection.answer == Answer::Unchecked && !AcceptAnswer(connection))
        result = CURLE_WRITE_ERROR;
    if (connection.answer == Answer::CutOff || connection.answer == Answer::Rejected) {
        ReleaseRegions(connection);
        return;  // a rejection has said what it was
    }
    if (result != CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(connection.easy, CURLINFO_RESPONSE_CODE, &status);
        ConnectionFault(connection, PermanentCurlResult(result), curl_easy_strerror(result),
                        static_cast<int>(status));
        return;
    }
    // The stream ended by itself. With no size announced, that end is the file's end.
    if (size_ < 0 && !regions_.empty() && regions_.front().owner == connection.index) {
        size_ = regions_.front().end = regions_.front().frontier;
        Notice(NoticeSize, static_cast<double>(size_));
    }
    ReleaseRegions(connection);  // a region it left short is tried again
}

void DownloadJob::ConnectionFault(Connection& connection, bool permanent, const std::string& why,
                                  int status) {
    ReleaseRegions(connection);
    if (failed_) return;
    Message(task_, "connection " + std::to_string(connection.index) + ": " + why);
    const DownloadFault fault = status >= 500        ? DownloadFault::ServerError
                                : permanent          ? DownloadFault::Refused
                                : connection.anyByte ? DownloadFault::Interrupted
                                                     : DownloadFault::Unreachable;
    if (permanent) {
        Fail(fault, why, status);
        return;
    }
    lastTransientFault_ = fault;
    lastTransientStatus_ = status;
    // Before any answer was taken there is no region yet: the first request is tried again.
    if (partPath_.empty() || (regions_.empty() && !continuing_)) {
        if (firstTries_ >= kMaxTries) {
            Fail(fault, why + " (after " + std::to_string(kMaxTries) + " tries)", status);
            return;
        }
        ++firstTries_;
        AddConnection(-1, false, RetryWait(firstTries_));
    }
}

void DownloadJob::ScheduleRetries() {
    if (regions_.empty() || failed_) return;
    const auto giveUp = [&] {
        Fail(lastTransientFault_, "gave up after " + std::to_string(kMaxTries) + " tries",
             lastTransientStatus_);
    };
    if (size_ < 0) {
        // No size was announced: a stream that broke off cannot be continued, only begun again.
        Region& region = regions_.front();
        if (region.owner >= 0 || AnyUnderWay()) return;
        if (region.tries >= kMaxTries) return giveUp();
        const bool moved = region.frontier > 0;
        region.frontier = 0;
        state_.bytes = 0;
        ++region.tries;
        region.owner =
            AddConnection(-1, true, moved ? Clock::duration{} : RetryWait(region.tries)).index;
        return;
    }
    if (rangesIgnored_ && !rangesHonoured_) {
        // One whole-file connection at a time fills what is missing, skipping what is there.
        if (AnyUnderWay() || Complete()) return;
        if (++wholeFileTries_ >= kMaxTries) return giveUp();
        const std::int64_t written = state_.bytes.load();
        const bool moved = written > wholeFileFrom_;
        wholeFileFrom_ = written;
        AddConnection(-1, true, moved ? Clock::duration{} : RetryWait(wholeFileTries_ + 1));
        return;
    }
    for (Region& region : regions_) {
        if (region.frontier == region.end || region.owner >= 0) continue;
        if (region.tries >= kMaxTries) return giveUp();
        ++region.tries;
        const bool moved = region.frontier > region.triedFrom;
        region.triedFrom = region.frontier;
        region.owner = AddConnection(region.frontier, false,
                                     moved ? Clock::duration{} : RetryWait(region.tries))
                           .index;
    }
}

bool DownloadJob::Complete() const {
    if (partPath_.empty() || size_ < 0 || regions_.empty()) return false;
    for (const Region& region : regions_)
        if (region.frontier != region.end) return false;
    return true;
}

// --- Answers ---

std::size_t DownloadJob::OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& connection = *static_cast<Connection*>(user);
    const std::size_t length = size * count;
    connection.anyByte = true;
    connection.lastActivity = Clock::now();
    const std::string_view line = TrimLine(std::string_view(data, length));
    if (StartsWithIgnoringCase(line, "HTTP/")) {  // a new answer, after a redirect
        connection.contentRange.clear();
        connection.contentDisposition.clear();
        connection.contentType.clear();
        connection.etag.clear();
        connection.lastModified.clear();
    } else if (auto value = HeaderValue(line, "Content-Range")) {
        connection.contentRange = *value;
    } else if (auto value = HeaderValue(line, "Content-Disposition")) {
        connection.contentDisposition = *value;
    } else if (auto value = HeaderValue(line, "Content-Type")) {
        connection.contentType = *value;
    } else if (auto value = HeaderValue(line, "ETag")) {
        connection.etag = *value;
    } else if (auto value = HeaderValue(line, "Last-Modified")) {
        connection.lastModified = *value;
    }
    return length;
}

std::size_t DownloadJob::OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& connection = *static_cast<Connection*>(user);
    // A short count makes curl abort this connection.
    return connection.job->Receive(connection, data, size * count);
}

std::size_t DownloadJob::Receive(Connection& connection, const char* data, std::size_t size) {
    if (state_.stopRequested.load() || failed_ || connection.answer == Answer::CutOff) return 0;
    connection.anyByte = true;
    connection.lastActivity = Clock::now();
    if (connection.answer == Answer::Unchecked) {
        if (!AcceptAnswer(connection)) return 0;
        // The first answer has just split the file: its stream waits for the other
        // connections. curl hands these bytes over again on resuming.
        if (connection.rangeStart < 0 && !connection.skipsWritten && regions_.size() > 1) {
            pausedFirst_ = &connection;
            pausedAt_ = Clock::now();
            return CURL_WRITEFUNC_PAUSE;
        }
    }
    return Place(connection, data, size) ? size : 0;
}

bool DownloadJob::AcceptAnswer(Connection& connection) {
    long status = 0;
    curl_easy_getinfo(connection.easy, CURLINFO_RESPONSE_CODE, &status);
    const bool first = regions_.empty() && connection.rangeStart < 0 && !connection.skipsWritten;
    const bool accepted =
        first ? AcceptFirstAnswer(connection, status) : AcceptRangeAnswer(connection, status);
    if (connection.answer == Answer::Unchecked)
        connection.answer = accepted ? Answer::Accepted : Answer::Rejected;
    return accepted;
}

bool DownloadJob::AcceptFirstAnswer(Connection& connection, long status) {
    if (http_ && status != 200)
        return Reject(connection, ClientRefusal(status),
                      "the server answered " + std::to_string(status), static_cast<int>(status));
    char* effective = nullptr;
    if (curl_easy_getinfo(connection.easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
        effective)
        url_ = effective;
    const std::string name = !finalPath_.empty() ? finalPath_.filename().string()
                             : !wantedName_.empty()
                                 ? wantedName_
                                 : DownloadFileName(connection.contentDisposition, url_);
    if (http_ && IsWebPageAnswer(connection.contentType) && !NamesWebPage(name))
        return Reject(connection, DownloadFault::NotAFile, "a web page came instead of the file");
    curl_off_t length = -1;
    curl_easy_getinfo(connection.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    size_ = length >= 0 ? length : -1;
    etag_ = connection.etag;
    lastModified_ = connection.lastModified;
    connection.position = 0;
    return BeginFile(connection);
}

bool DownloadJob::AcceptRangeAnswer(Connection& connection, long status) {
    if (!http_) {  // ftp: the server took the REST or the whole file comes again
        connection.position = std::max<std::int64_t>(0, connection.rangeStart);
        return true;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(connection.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (status >= 500)
        return Reject(connection, std::nullopt, "the server answered " + std::to_string(status),
                      static_cast<int>(status));
    if (connection.rangeStart < 0) {  // a whole-file refill
        if (status != 200 || length != size_ || !SameFile(connection))
            return Reject(connection, DownloadFault::ChangedOnServer,
                          "the file changed on the server");
        connection.position = 0;
        return true;
    }
    if (status == 200) {
        if (continuing_) {
            // The whole file comes back: the server ignores Range, or it is not the file the
            // part was written from. Either way it is written again, from this answer.
            StartOver("the server sent the whole file again", &connection);
            connection.rangeStart = -1;
            return AcceptFirstAnswer(connection, status);
        }
        if (length != size_ || !SameFile(connection))
            return Reject(connection, DownloadFault::ChangedOnServer,
                          "the file changed on the server");
        // Not a fault: the connection that streams the whole file fills this region too.
        rangesIgnored_ = true;
        connection.answer = Answer::Rejected;
        ReleaseRegions(connection);
        Message(task_, "connection " + std::to_string(connection.index) +
                           " dropped: the server ignores Range");
        return false;
    }
    std::int64_t first = 0, last = 0, total = 0;
    const bool ranged =
        status == 206 && ParseContentRange(connection.contentRange, &first, &last, &total);
    if (status == 416 || (ranged && total != size_) || (ranged && !SameFile(connection))) {
        if (!continuing_)
            return Reject(connection, DownloadFault::ChangedOnServer,
                          "the file changed on the server");
        connection.answer = Answer::Rejected;
        StartOver("the file changed on the server");
        return false;
    }
    if (status != 206)
        return Reject(connection, ClientRefusal(status),
                      "the server answered " + std::to_string(status), static_cast<int>(status));
    if (!ranged || first != connection.rangeStart || last != size_ - 1)
        return Reject(connection, std::nullopt, "untrusted range answer");
    rangesHonoured_ = true;
    connection.position = first;
    if (continuing_) {
        // The server serves the same file: the task continues where the last one stopped.
        continuing_ = false;
        Notice(NoticeSize, static_cast<double>(size_));
        Notice(NoticeContinued, static_cast<double>(outcome_.resumedFrom));
    }
    return true;
}

bool DownloadJob::SameFile(const Connection& connection) const {
    if (!etag_.empty() && !connection.etag.empty()) return etag_ == connection.etag;
    if (!lastModified_.empty() && !connection.lastModified.empty())
        return lastModified_ == connection.lastModified;
    return true;  // nothing to compare but the size
}

bool DownloadJob::Reject(Connection& connection, std::optional<DownloadFault> permanent,
                         const std::string& why, int status) {
    connection.answer = Answer::Rejected;
    ReleaseRegions(connection);
    if (permanent)
        Fail(*permanent, "connection " + std::to_string(connection.index) + ": " + why, status);
    else
        ConnectionFault(connection, false, why, status);
    return false;
}

bool DownloadJob::BeginFile(Connection& first) {
    if (fd_ < 0) {
        if (!CreatePartFile(first)) return false;
    } else if (::ftruncate(fd_, 0) != 0) {  // a part file written again from the start
        return Fail(FaultOfWriteError(errno),
                    std::string("emptying the file: ") + std::strerror(errno));
    }
    state_.bytes = 0;
    if (size_ > 0 && !SizeFile(size_)) return false;
    if (size_ >= 0) Notice(NoticeSize, static_cast<double>(size_));
    SplitIntoRegions(first);
    SaveProgress(true);
    return !failed_ && !state_.stopRequested.load();
}

void DownloadJob::SplitIntoRegions(Connection& first) {
    regions_.clear();
    if (size_ < 0) {
        regions_.push_back({0, std::numeric_limits<std::int64_t>::max(), 0, first.index, 1});
        return;
    }
    int parts = http_ ? std::clamp(task_.connections, 1, kMaxConnections) : 1;
    parts = static_cast<int>(std::clamp<std::int64_t>(size_ / kMinRegionSize, 1, parts));
    const std::int64_t partSize = size_ / parts;
    for (int i = 0; i < parts; ++i) {
        const std::int64_t start = i * partSize;
        const std::int64_t end = i + 1 == parts ? size_ : start + partSize;
        regions_.push_back({start, end, start, -1, 1, start});
    }
    regions_.front().owner = first.index;
    for (std::size_t i = 1; i < regions_.size(); ++i)
        regions_[i].owner = AddConnection(regions_[i].start, false).index;
}

void DownloadJob::ReleaseRegions(const Connection& connection) {
    for (Region& region : regions_)
        if (region.owner == connection.index) region.owner = -1;
}

DownloadJob::Region* DownloadJob::RegionAt(std::int64_t position) {
    for (Region& region : regions_)
        if (position >= region.start && position < region.end) return &region;
    return nullptr;
}

bool DownloadJob::Place(Connection& connection, const char* data, std::size_t size) {
    while (size > 0) {
        Region* region = RegionAt(connection.position);
        if (!region) {
            connection.answer = Answer::CutOff;
            return false;
        }
        if (region->owner != connection.index) {
            const bool ownerTrusted =
                region->owner >= 0 && connections_[region->owner]->answer == Answer::Accepted;
            if (region->frontier == connection.position && !ownerTrusted) {
                region->owner = connection.index;  // take over a region nobody serves yet
            } else if (connection.skipsWritten && region->frontier > connection.position) {
                const auto skip = static_cast<std::size_t>(
                    std::min<std::int64_t>(region->frontier - connection.position, size));
                connection.position += skip;
                data += skip;
                size -= skip;
                continue;
            } else {
                connection.answer = Answer::CutOff;  // the rest is served by another connection
                return false;
            }
        }
        const auto take = static_cast<std::size_t>(
            std::min<std::int64_t>(region->end - connection.position, size));
        if (!WriteAt(data, take, connection.position)) return false;
        connection.position += take;
        region->frontier += take;
        data += take;
        size -= take;
        state_.bytes += take;
        *hooks_.bytesSinceReading += take;
        if (region->frontier == region->end) region->owner = -1;
    }
    return true;
}

bool DownloadJob::WriteAt(const char* data, std::size_t size, std::int64_t offset) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd_, data, size, offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : ENOSPC;
            return Fail(FaultOfWriteError(error),
                        std::string("writing the file: ") + std::strerror(error));
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

// --- Files ---

bool DownloadJob::CreatePartFile(const Connection& first) {
    const std::string name =
        !wantedName_.empty() ? wantedName_ : DownloadFileName(first.contentDisposition, url_);
    return CreateExclusively(directory_, name);
}

// A name is free when neither the file nor a part file of that name is there: the final name is
// never overwritten, a part file of another download never written into.
bool DownloadJob::CreateExclusively(const fs::path& directory, const std::string& name) {
    for (int attempt = 0; attempt <= kMaxAlternativeNames; ++attempt) {
        const fs::path candidate =
            directory / (attempt == 0 ? name : AlternativeName(name, attempt));
        struct stat existing {};
        if (::lstat(candidate.c_str(), &existing) == 0) {
            if (attempt == 0 && (hooks_.closing->load() || Notify(task_, NoticeNameTaken, 0) != 0))
                return Fail(DownloadFault::NameTaken, "the file exists and is kept");
            continue;
        }
        const fs::path part = candidate.string() + kPartSuffix;
        fd_ = ::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd_ >= 0) {
            partPath_ = part;
            finalPath_ = candidate;
            if (hooks_.onFileChosen) hooks_.onFileChosen(partPath_);
            return true;
        }
        // Messages are GBK text: the UTF-8 name stays out of them.
        if (errno != EEXIST)
            return Fail(FaultOfWriteError(errno),
                        std::string("creating the file: ") + std::strerror(errno));
    }
    return Fail(DownloadFault::NameTaken, "no free name left");
}

bool DownloadJob::SizeFile(std::int64_t size) {
    if (::ftruncate(fd_, size) == 0) return true;
    return Fail(FaultOfWriteError(errno), std::string("sizing the file: ") + std::strerror(errno));
}

void DownloadJob::SaveProgress(bool force) {
    if (hooks_.recordFolder.empty() || fd_ < 0 || partPath_.empty()) return;
    const auto now = Clock::now();
    const std::int64_t bytes = state_.bytes.load();
    if (!force && now - lastSave_ < kSaveInterval && bytes - bytesAtSave_ < kSaveBytes) return;
    lastSave_ = now;
    bytesAtSave_ = bytes;
    // A record written on the way claims what the part file holds for this process and any that
    // comes after it (the bytes are in the system's cache even if the program is killed); one
    // written as the task stops, fails or completes waits until they are on the disk too.
    if (force && ::fdatasync(fd_) != 0 && errno != EINVAL) return;
    PartRecord record;
    record.url = task_.remoteUrl;
    record.partFile = partPath_;
    record.finalFile = finalPath_;
    record.size = size_;
    record.etag = etag_;
    record.lastModified = lastModified_;
    if (size_ >= 0) {
        // Written: everything but what the regions still miss.
        std::vector<std::pair<std::int64_t, std::int64_t>> gaps;
        for (const Region& region : regions_)
            if (region.frontier < region.end) gaps.emplace_back(region.frontier, region.end);
        std::sort(gaps.begin(), gaps.end());
        std::int64_t at = 0;
        for (const auto& [start, end] : gaps) {
            if (start > at) record.written.emplace_back(at, start);
            at = std::max(at, end);
        }
        if (at < size_) record.written.emplace_back(at, size_);
    }
    SaveRecord(hooks_.recordFolder, record, force);
}

}  // namespace corvale::transfer::detail
