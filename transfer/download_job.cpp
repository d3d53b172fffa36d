#include "transfer/download_job.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>

#include "text/charset.h"
#include "transfer/download_name.h"
#include "transfer/engine_url.h"

namespace corvale::transfer::detail {

namespace {

constexpr int kMaxConnections = 16;
constexpr std::int64_t kMinRegionSize = 64 * 1024;
constexpr int kMaxRefillRounds = 3;
constexpr int kMaxAlternativeNames = 99;
constexpr int kMaxRedirects = 5;
constexpr int kPollSliceMs = 100;
constexpr int kMaxFirstPauseMs = 200;
// Reads are at least 64 KiB, whatever smaller receive block the task asks for: every read costs
// curl a poll and a receive and us a write, and with the download window's 10240-byte blocks
// that took a fifth more system time per GiB than one curl connection reading 100 KiB at a time.
constexpr long kMinReceiveBuffer = 64 * 1024;
constexpr long kMaxReceiveBuffer = 512 * 1024;
constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)";
constexpr char kAnonymousPassword[] = "anonymous@example.com";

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

std::vector<std::string> DownloadRequestHeaders(std::string_view url, std::int64_t rangeStart) {
    std::vector<std::string> lines = {
        "Host: " + Authority(url),
        "Accept: */*",
        "Referer: " + std::string(url.substr(0, url.rfind('/'))),
        std::string("User-Agent: ") + kUserAgent,
    };
    if (rangeStart >= 0) lines.push_back("Range: bytes=" + std::to_string(rangeStart) + "-");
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
    // The file was created by this task (exclusively), so removing it touches nothing else.
    if (!completed_ && !path_.empty()) ::unlink(path_.c_str());
}

bool DownloadJob::Fail(const std::string& why) {
    if (!failed_) Message(task_, "download failed: " + why);
    failed_ = true;
    return false;
}

void DownloadJob::Notice(int code, double value) {
    if (!hooks_.closing->load()) Notify(task_, code, value);
}

int DownloadJob::ConnectMs() const { return std::max(1, task_.connectTimeoutMs); }
int DownloadJob::ReceiveMs() const { return std::max(1, task_.receiveTimeoutMs); }

bool DownloadJob::Run() {
    multi_ = curl_multi_init();
    if (!multi_) return Fail("no transfer handle");
    AddConnection(-1, false);
    for (int round = 0;; ++round) {
        if (!Drive()) return false;
        if (Complete()) break;
        if (round == kMaxRefillRounds) return Fail("the file stayed incomplete");
        if (!Refill()) return false;
    }
    if (::close(fd_) != 0) {
        fd_ = -1;
        return Fail(std::string("closing the file: ") + std::strerror(errno));
    }
    fd_ = -1;
    completed_ = true;
    return true;
}

DownloadJob::Connection& DownloadJob::AddConnection(std::int64_t rangeStart, bool skipsWritten) {
    auto connection = std::make_unique<Connection>();
    connection->job = this;
    connection->index = static_cast<int>(connections_.size());
    connection->rangeStart = rangeStart;
    connection->skipsWritten = skipsWritten;
    CURL* easy = connection->easy = curl_easy_init();

    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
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
        for (const std::string& line : DownloadRequestHeaders(url_, rangeStart))
            connection->headers = curl_slist_append(connection->headers, line.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, connection->headers);
    } else {
        const bool anonymous = task_.userName.empty();
        curl_easy_setopt(easy, CURLOPT_USERNAME, anonymous ? "anonymous" : task_.userName.c_str());
        curl_easy_setopt(
            easy, CURLOPT_PASSWORD,
            anonymous || task_.password.empty() ? kAnonymousPassword : task_.password.c_str());
    }

    connections_.push_back(std::move(connection));
    return *connections_.back();
}

bool DownloadJob::Drive() {
    for (;;) {
        bool anyActive = false;
        for (auto& connection : connections_) {
            if (connection->stage == Stage::Waiting) {
                connection->stage = Stage::Running;
                connection->lastActivity = Clock::now();
                curl_multi_add_handle(multi_, connection->easy);
            }
            anyActive = anyActive || connection->stage == Stage::Running;
        }
        if (pausedFirst_ && OthersUnderWay()) {
            curl_easy_pause(pausedFirst_->easy, CURLPAUSE_CONT);
            pausedFirst_ = nullptr;
        }
        if (!anyActive) return !failed_;
        if (state_.stopRequested.load()) return Fail("stopped");

        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Connection* connection = nullptr;
            for (auto& candidate : connections_)
                if (candidate->easy == message->easy_handle) connection = candidate.get();
            if (connection) FinishConnection(*connection, message->data.result);
        }
        if (failed_) return false;
        if (TimedOut()) return Fail("no data within the receive time-out");
        // Connections the answers have just asked for start at once; with nothing left to wait
        // for, a poll would only sleep out its slice.
        const bool anyNew =
            std::any_of(connections_.begin(), connections_.end(),
                        [](const auto& connection) { return connection->stage == Stage::Waiting; });
        if (running > 0 && !anyNew) curl_multi_poll(multi_, nullptr, 0, kPollSliceMs, nullptr);
    }
}

// The first connection, paused by its first answer, goes on once every other connection has
// sent its request (or after a short while, should one of them be slow to connect): curl would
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

bool DownloadJob::TimedOut() const {
    const auto now = Clock::now();
    for (const auto& connection : connections_) {
        if (connection->stage != Stage::Running) continue;
        // Until its first byte a connection may also spend the connect time-out.
        const int allowedMs = ReceiveMs() + (connection->anyByte ? 0 : ConnectMs());
        if (now - connection->lastActivity > std::chrono::milliseconds(allowedMs)) return true;
    }
    return false;
}

void DownloadJob::FinishConnection(Connection& connection, CURLcode result) {
    curl_multi_remove_handle(multi_, connection.easy);
    connection.stage = Stage::Finished;
    // An empty body never reaches OnBody: its answer is checked here.
    if (result == CURLE_OK && connection.answer == Answer::Unchecked && !AcceptAnswer(connection))
        result = CURLE_WRITE_ERROR;
    if (connection.answer == Answer::CutOff) {
        ReleaseRegions(connection);
        return;
    }
    if (result != CURLE_OK || connection.answer == Answer::Rejected) {
        ReleaseRegions(connection);
        if (path_.empty() && !failed_) Fail(curl_easy_strerror(result));
        return;
    }
    // The stream ended by itself. With no size announced, that end is the file's end.
    if (size_ < 0 && !regions_.empty() && regions_.front().owner == connection.index) {
        size_ = regions_.front().end = regions_.front().frontier;
        Notice(NoticeSize, static_cast<double>(size_));
    }
    ReleaseRegions(connection);
}

bool DownloadJob::Complete() const {
    if (path_.empty() || size_ < 0) return false;
    for (const Region& region : regions_)
        if (region.frontier != region.end) return false;
    return true;
}

bool DownloadJob::Refill() {
    if (size_ < 0 || !http_) return Fail("the connection broke off");
    if (rangesIgnored_ && !rangesHonoured_) {
        AddConnection(-1, true);
        return true;
    }
    for (Region& region : regions_)
        if (region.frontier < region.end)
            region.owner = AddConnection(region.frontier, false).index;
    return true;
}

std::size_t DownloadJob::OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& connection = *static_cast<Connection*>(user);
    const std::size_t length = size * count;
    connection.anyByte = true;
    connection.lastActivity = Clock::now();
    const std::string_view line = TrimLine(std::string_view(data, length));
    if (StartsWithIgnoringCase(line, "HTTP/")) {  // a new answer, after a redirect
        connection.contentRange.clear();
        connection.contentDisposition.clear();
    } else if (StartsWithIgnoringCase(line, "Content-Range:")) {
        connection.contentRange = std::string(TrimLine(line.substr(14)));
    } else if (StartsWithIgnoringCase(line, "Content-Disposition:")) {
        connection.contentDisposition = std::string(TrimLine(line.substr(20)));
    }
    return length;
}

std::size_t DownloadJob::OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& connection = *static_cast<Connection*>(user);
    // A short count makes curl abort this connection.
    return connection.job->Receive(connection, data, size * count);
}

std::size_t DownloadJob::Receive(Connection& connection, const char* data, std::size_t size) {
    if (state_.stopRequested.load() || failed_) return 0;
    connection.anyByte = true;
    connection.lastActivity = Clock::now();
    if (connection.answer == Answer::Unchecked) {
        if (!AcceptAnswer(connection)) return 0;
        // The first answer has just split the file: its stream waits for the other
        // connections (see OthersUnderWay). curl hands these bytes over again on resuming.
        if (connections_.size() > 1 && connection.index == 0 && regions_.size() > 1) {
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
    const bool accepted = path_.empty() ? AcceptFirstAnswer(connection, status)
                                        : AcceptRangeAnswer(connection, status);
    connection.answer = accepted ? Answer::Accepted : Answer::Rejected;
    return accepted;
}

bool DownloadJob::AcceptFirstAnswer(Connection& connection, long status) {
    if (http_ && status != 200) {
        connection.answer = Answer::Rejected;
        return Fail("the server answered " + std::to_string(status));
    }
    char* effective = nullptr;
    if (curl_easy_getinfo(connection.easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
        effective)
        url_ = effective;
    curl_off_t length = -1;
    curl_easy_getinfo(connection.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    size_ = length >= 0 ? length : -1;

    if (!CreateFile(connection)) {
        connection.answer = Answer::Rejected;
        return false;
    }
    if (size_ > 0 && ::ftruncate(fd_, size_) != 0) {
        connection.answer = Answer::Rejected;
        return Fail(std::string("sizing the file: ") + std::strerror(errno));
    }
    if (size_ >= 0) Notice(NoticeSize, static_cast<double>(size_));
    SplitIntoRegions(connection);
    return !failed_ && !state_.stopRequested.load();
}

bool DownloadJob::AcceptRangeAnswer(Connection& connection, long status) {
    if (connection.rangeStart < 0) {  // a whole-file refill
        curl_off_t length = -1;
        curl_easy_getinfo(connection.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (status != 200 || length != size_) return Reject(connection, "changed file");
        connection.position = 0;
        return true;
    }
    if (status == 200) {
        rangesIgnored_ = true;
        return Reject(connection, "the server ignores Range");
    }
    std::int64_t first = 0, last = 0, total = 0;
    if (status != 206 || !ParseContentRange(connection.contentRange, &first, &last, &total) ||
        first != connection.rangeStart || last != size_ - 1 || total != size_)
        return Reject(connection, "untrusted range answer");
    rangesHonoured_ = true;
    connection.position = first;
    return true;
}

bool DownloadJob::Reject(Connection& connection, const std::string& why) {
    Message(task_, "connection " + std::to_string(connection.index) + " dropped: " + why);
    connection.answer = Answer::Rejected;
    ReleaseRegions(connection);
    return false;
}

void DownloadJob::SplitIntoRegions(Connection& first) {
    if (size_ < 0) {
        regions_.push_back({0, std::numeric_limits<std::int64_t>::max(), 0, first.index});
        return;
    }
    int parts = http_ ? std::clamp(task_.connections, 1, kMaxConnections) : 1;
    parts = static_cast<int>(std::clamp<std::int64_t>(size_ / kMinRegionSize, 1, parts));
    const std::int64_t partSize = size_ / parts;
    for (int i = 0; i < parts; ++i) {
        const std::int64_t start = i * partSize;
        const std::int64_t end = i + 1 == parts ? size_ : start + partSize;
        regions_.push_back({start, end, start, -1});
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
        if (written <= 0) return Fail(std::string("writing the file: ") + std::strerror(errno));
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

bool DownloadJob::CreateFile(const Connection& first) {
    bool clean = false;
    const std::string local = text::ToUtf8(task_.localPath, &clean);
    if (!clean || local.empty()) return Fail("the local path is not clean GBK text");
    if (local.back() == '/')
        return CreateExclusively(local, DownloadFileName(first.contentDisposition, url_));
    const std::filesystem::path target(local);
    const std::filesystem::path directory =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    return CreateExclusively(directory, target.filename().string());
}

bool DownloadJob::CreateExclusively(const std::filesystem::path& directory,
                                    const std::string& name) {
    for (int attempt = 0; attempt <= kMaxAlternativeNames; ++attempt) {
        const std::filesystem::path candidate =
            directory / (attempt == 0 ? name : AlternativeName(name, attempt));
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd_ >= 0) {
            path_ = candidate;
            if (hooks_.onFileCreated) hooks_.onFileCreated(path_);
            return true;
        }
        // Messages are GBK text: the UTF-8 name stays out of them.
        if (errno != EEXIST) return Fail(std::string("creating the file: ") + std::strerror(errno));
        if (attempt == 0) {
            if (hooks_.closing->load() || Notify(task_, NoticeNameTaken, 0) != 0)
                return Fail("the file exists and is kept");
        }
    }
    return Fail("no free name left");
}

}  // namespace corvale::transfer::detail
