#include "net/request_engine.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>

#include "net/cookie_jar.h"
#include "net/http_exchange.h"
#include "text/support_log.h"
#include "text/text.h"

namespace corvale::net {
namespace {

using Clock = std::chrono::steady_clock;

// The answer's header block is handed back (and harvested) only when it fits in this many bytes
// with its terminating NUL.
constexpr size_t kRawHeaderLimit = 1024;
// An answer whose header block grows beyond this is broken off.
constexpr size_t kMaxHeaderBytes = 256 * 1024;

const std::string kFailureBlock(255, '\0');

long long UnixNow() { return static_cast<long long>(std::time(nullptr)); }

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(std::string_view line, std::string_view prefix) {
    return line.size() >= prefix.size() &&
           text::ToLowerAscii(line.substr(0, prefix.size())) == text::ToLowerAscii(prefix);
}

// The lines of a header block, line ends removed.
std::vector<std::string_view> BlockLines(std::string_view block) {
    std::vector<std::string_view> lines;
    while (!block.empty()) {
        size_t end = block.find('\n');
        std::string_view line = block.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    }
    return lines;
}

std::string_view HeaderValue(std::string_view line) {
    line.remove_prefix(line.find(':') + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line;
}

std::string LocationOf(std::string_view headerBlock) {
    for (std::string_view line : BlockLines(headerBlock)) {
        if (StartsWithNoCase(line, "Location:")) return std::string(HeaderValue(line));
    }
    return {};
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// One request from a caller, through all its hops.
struct Job {
    enum class Kind { Send, Fetch };

    Job(Kind kind, HttpExchange hop, Clock::time_point deadline)
        : kind(kind), hop(std::move(hop)), deadline(deadline) {}

    const Kind kind;
    HttpExchange hop;  // the hop in flight
    int redirects = 0;
    const Clock::time_point deadline;  // Clock::time_point::max() for none

    // Request thread only, while a hop runs.
    CURL* easy = nullptr;
    HeaderList headers;
    long long maxBodyBytes = 0;
    std::string body;
    std::string headerBlock;  // the header block of the latest answer, as received
    char errorText[CURL_ERROR_SIZE] = {};  // the library's own words when a hop fails

    // Written by the request thread before `finished` turns true; read by the caller after.
    std::string resultBody;
    std::string resultHeaders;
    Status resultStatus = 0;  // stays 0 when the job ends without an answer
    std::atomic<bool> finished{false};
};

// The hop's address for the support log, its query values hidden.
std::string LoggedAddress(const HttpExchange& hop) {
    return supportlog::RedactUrl(hop.scheme + "://" + hop.HostLine() + hop.target);
}

void LogFailure(const Job& job, std::string_view cause) {
    supportlog::Error("net", "request failed: " + job.hop.method + " " + LoggedAddress(job.hop) +
                                 ": " + std::string(cause));
}

// A hop that broke off, or that the server answered with an error status. The answer is still
// handed back as it came: this only tells support what happened.
void LogHopEnd(const Job& job, CURLcode result, long status) {
    if (result == CURLE_WRITE_ERROR && job.body.size() >= static_cast<size_t>(job.maxBodyBytes)) {
        LogFailure(job, "the answer was cut at " + std::to_string(job.body.size()) + " bytes");
    } else if (result != CURLE_OK) {
        LogFailure(job, job.errorText[0] ? job.errorText : curl_easy_strerror(result));
    } else if (status >= 400) {
        supportlog::Warning("net", job.hop.method + " " + LoggedAddress(job.hop) + " answered " +
                                       std::to_string(status));
    }
}

}  // namespace

struct RequestEngine::Impl {
    explicit Impl(EngineOptions options);
    ~Impl();

    // Caller side: hands the job to the request thread and waits until it has ended.
    void Run(const std::shared_ptr<Job>& job, const Waiter& wait);

    // Everything below runs on the request thread.
    void Loop();
    void Start(Job& job);
    void OnHopDone(Job& job, CURLcode result);
    void StoreCookies(const Job& job, bool lastHop);
    CURL* MakeHandle(Job& job);
    void EndTransfer(Job& job);
    void Finish(Job& job);
    void EndAll();  // every running job ends now without an answer

    // Whether requests are being abandoned now (mutex held).
    bool AbandoningLocked() const { return abandonAt && Clock::now() >= *abandonAt; }

    const EngineOptions options;
    CURLM* const multi;

    std::mutex mutex;  // guards queued, stopping and abandonAt
    std::condition_variable finishedChanged;
    std::vector<std::shared_ptr<Job>> queued;
    bool stopping = false;
    std::optional<Clock::time_point> abandonAt;  // set once the program is ending

    std::mutex cookieMutex;  // the request thread and the HTML views' import/export
    CookieJar cookies;

    std::vector<std::shared_ptr<Job>> running;  // request thread only
    std::thread thread;                         // the request thread
};

RequestEngine::Impl::Impl(EngineOptions options)
    : options(options), multi((InitCurlOnce(), curl_multi_init())) {
    thread = std::thread([this] { Loop(); });
}

RequestEngine::Impl::~Impl() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    curl_multi_wakeup(multi);
    thread.join();
    curl_multi_cleanup(multi);
}

void RequestEngine::Impl::Run(const std::shared_ptr<Job>& job, const Waiter& wait) {
    {
        std::lock_guard lock(mutex);
        if (stopping || AbandoningLocked()) return;  // ends as failed, nothing sent
        queued.push_back(job);
    }
    curl_multi_wakeup(multi);
    auto done = [&job] { return job->finished.load(); };
    if (wait) wait(done);
    std::unique_lock lock(mutex);
    finishedChanged.wait(lock, done);
}

void RequestEngine::Impl::Loop() {
    while (true) {
        std::vector<std::shared_ptr<Job>> fresh;
        bool abandoning = false;
        long pollMs = 1000;
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            fresh.swap(queued);
            abandoning = AbandoningLocked();
            if (abandonAt && !abandoning) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*abandonAt -
                                                                                  Clock::now());
                pollMs = std::clamp(static_cast<long>(left.count()) + 1, 1L, pollMs);
            }
        }
        for (auto& job : fresh) {
            running.push_back(job);
            if (!abandoning) Start(*job);
        }
        if (abandoning) EndAll();
        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Job* job = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &job);
            OnHopDone(*job, message->data.result);
        }
        std::erase_if(running,
                      [](const std::shared_ptr<Job>& job) { return job->finished.load(); });
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(pollMs), nullptr);
    }
    // Ending: what is still running or waiting ends now.
    EndAll();
    std::lock_guard lock(mutex);
    for (auto& job : queued) job->finished = true;
    finishedChanged.notify_all();
}

void RequestEngine::Impl::Start(Job& job) {
    job.body.clear();
    job.headerBlock.clear();
    if (Clock::now() >= job.deadline) {
        LogFailure(job, "the time for the request ran out among its redirects");
        Finish(job);
        return;
    }
    if (!(job.easy = MakeHandle(job))) {
        LogFailure(job, "no transfer handle");
        Finish(job);
        return;
    }
    curl_multi_add_handle(multi, job.easy);
}

void RequestEngine::Impl::OnHopDone(Job& job, CURLcode result) {
    long status = 0;
    curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
    EndTransfer(job);
    LogHopEnd(job, result, status);
    std::optional<HttpExchange> next;
    if (job.redirects < kMaxRedirects) {
        std::string location = LocationOf(job.headerBlock);
        if (!location.empty()) next = RedirectExchange(job.hop, status, location);
    }
    StoreCookies(job, !next);
    if (next) {
        ++job.redirects;
        job.hop = std::move(*next);
        Start(job);
        return;
    }
    job.resultStatus = status;
    // An error status is a gateway's or the web server's page, not the script's answer.
    if (status < 400) {
        job.resultBody = std::move(job.body);
        job.resultHeaders = std::move(job.headerBlock);
    }
    Finish(job);
}

// Every Set-Cookie line of every answer goes into the store. SendHttpRequest's final answer,
// when its block fits in kRawHeaderLimit bytes, stores its "Set-Cookie: " lines for the whole
// host instead (path "/" unless the cookie names one), so a sign-in cookie set by a script in a
// folder holds for every script of the host. Each line is stored once, one way or the other:
// two copies under two paths would let the one with the longer path shadow later updates.
void RequestEngine::Impl::StoreCookies(const Job& job, bool lastHop) {
    bool harvest =
        lastHop && job.kind == Job::Kind::Send && job.headerBlock.size() < kRawHeaderLimit;
    CookieOrigin answer{job.hop.host, job.hop.Path(), job.hop.Secure()};
    CookieOrigin wholeHost{job.hop.host, "/", job.hop.Secure()};
    long long now = UnixNow();
    std::lock_guard lock(cookieMutex);
    for (std::string_view line : BlockLines(job.headerBlock)) {
        if (!StartsWithNoCase(line, "Set-Cookie:")) continue;
        bool harvested = harvest && StartsWithNoCase(line, "Set-Cookie: ");
        cookies.Store(HeaderValue(line), harvested ? wholeHost : answer, now);
    }
}

namespace {

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    Job& job = *static_cast<Job*>(user);
    size_t bytes = size * count;
    auto room = static_cast<size_t>(job.maxBodyBytes) - job.body.size();
    if (bytes > room) {
        job.body.append(data, room);  // cut: the transfer ends here, keeping what was read
        return 0;
    }
    job.body.append(data, bytes);
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    Job& job = *static_cast<Job*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) job.headerBlock.clear();  // interim answers and proxy replies
    if (job.headerBlock.size() + line.size() > kMaxHeaderBytes) return 0;
    job.headerBlock.append(line);
    return line.size();
}

// A header line for the library's list. "Name:" with nothing after it would tell the library to
// leave the header out; "Name;" sends it empty.
std::string ListEntry(const std::string& line) {
    if (HeaderValue(line).empty()) return line.substr(0, line.find(':')) + ";";
    return line;
}

}  // namespace

namespace {

bool ViaGivenProxy(const HttpExchange& hop) {
    return hop.proxy == HttpExchange::Proxy::Given && hop.scheme == "http";
}

void SetRequestLineAndBody(CURL* easy, const HttpExchange& hop) {
    std::string origin = hop.scheme + "://" + (hop.userInfo.empty() ? "" : hop.userInfo + "@") +
                         hop.host + ":" + std::to_string(hop.port);
    if (hop.exactTarget) {
        std::string target =
            ViaGivenProxy(hop) ? "http://" + hop.HostLine() + hop.target : hop.target;
        curl_easy_setopt(easy, CURLOPT_URL, (origin + "/").c_str());
        curl_easy_setopt(easy, CURLOPT_REQUEST_TARGET, target.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_URL, (origin + hop.target).c_str());
    }
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     hop.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    if (hop.body) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(hop.body->size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, hop.body->data());
    }
}

// The library writes Host, Accept and its body lines in an order of its own, and would add
// Expect and Proxy-Connection lines: the empty entries first switch all of those off, so exactly
// the hop's lines, User-Agent, Host and Cookie go out, in this order.
HeaderList WireHeaders(const HttpExchange& hop, const std::string& cookieLine) {
    curl_slist* list = nullptr;
    for (const char* own : {"Host:", "Accept:", "Expect:", "Proxy-Connection:", "Content-Type:",
                            "Content-Length:", "Transfer-Encoding:"}) {
        list = curl_slist_append(list, own);
    }
    for (const std::string& line : hop.headerLines) {
        list = curl_slist_append(list, ListEntry(line).c_str());
    }
    list = curl_slist_append(list, ("User-Agent: " + std::string(kUserAgent)).c_str());
    list = curl_slist_append(list, ("Host: " + hop.HostLine()).c_str());
    if (!cookieLine.empty()) list = curl_slist_append(list, ("Cookie: " + cookieLine).c_str());
    return HeaderList(list);
}

void SetProxy(CURL* easy, const HttpExchange& hop) {
    if (hop.proxy == HttpExchange::Proxy::Environment) {
        return;  // left unset: the library reads http_proxy, https_proxy, all_proxy, no_proxy
    }
    if (ViaGivenProxy(hop)) {
        curl_easy_setopt(easy, CURLOPT_PROXY, hop.givenProxy.c_str());
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    } else {
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    }
}

void SetLimits(CURL* easy, const EngineOptions& options, Clock::time_point deadline) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are hops of their own
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, (options.stallTimeoutMs + 999) / 1000));
    if (deadline != Clock::time_point::max()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(left.count())));
    }
}

}  // namespace

CURL* RequestEngine::Impl::MakeHandle(Job& job) {
    CURL* easy = curl_easy_init();
    if (!easy) return nullptr;
    const HttpExchange& hop = job.hop;
    SetRequestLineAndBody(easy, hop);
    std::string cookieLine;
    {
        std::lock_guard lock(cookieMutex);
        cookieLine = cookies.CookieLine({hop.host, hop.Path(), hop.Secure()}, UnixNow());
    }
    job.headers = WireHeaders(hop, cookieLine);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, job.headers.get());
    SetProxy(easy, hop);
    SetLimits(easy, options, job.deadline);

    job.maxBodyBytes = std::max(0LL, options.maxBodyBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &job);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &job);
    job.errorText[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job.errorText);
    return easy;
}

void RequestEngine::Impl::EndTransfer(Job& job) {
    curl_multi_remove_handle(multi, job.easy);
    curl_easy_cleanup(job.easy);
    job.easy = nullptr;
    job.headers.reset();
}

void RequestEngine::Impl::EndAll() {
    for (auto& job : running) {
        if (job->easy) EndTransfer(*job);
        if (!job->finished) Finish(*job);
    }
    running.clear();
}

void RequestEngine::Impl::Finish(Job& job) {
    {
        std::lock_guard lock(mutex);
        job.finished = true;
    }
    finishedChanged.notify_all();
}

RequestEngine::RequestEngine(EngineOptions options) : impl_(std::make_unique<Impl>(options)) {}

RequestEngine::~RequestEngine() = default;

namespace {

Clock::time_point DeadlineFor(const EngineOptions& options) {
    if (options.totalTimeoutMs <= 0) return Clock::time_point::max();
    return Clock::now() + std::chrono::milliseconds(options.totalTimeoutMs);
}

}  // namespace

std::string RequestEngine::SendHttpRequest(const std::string& url, const std::string& method,
                                           const std::string& proxy, std::string* extraHeaders,
                                           const std::string& body, std::string* responseHeaders,
                                           const Waiter& wait, Status* status) {
    if (status) *status = 0;
    std::string ownBlock;
    std::string& block = extraHeaders ? *extraHeaders : ownBlock;
    AppendDefaultHeaders(block, url);

    std::string verb = text::ToUpperAscii(method);
    bool post = verb == "POST";
    if (!post && !verb.empty() && verb != "GET") return kFailureBlock;
    std::optional<std::string> sentBody;
    if (post && !body.empty()) {
        AppendBodyHeaders(block, body.size());
        sentBody = body;
    }

    std::string answerBody;
    std::string answerHeaders;
    if (auto hop = SendExchange(url, method.empty() ? "GET" : method, proxy, block, sentBody)) {
        auto job =
            std::make_shared<Job>(Job::Kind::Send, std::move(*hop), DeadlineFor(impl_->options));
        impl_->Run(job, wait);
        answerBody = std::move(job->resultBody);
        answerHeaders = std::move(job->resultHeaders);
        if (status) *status = job->resultStatus;
    } else {
        supportlog::Error("net", "request not sent: no host or port to connect to in " +
                                     supportlog::RedactUrl(url));
    }
    if (responseHeaders) {
        bool fits = !answerHeaders.empty() && answerHeaders.size() < kRawHeaderLimit;
        *responseHeaders = fits ? answerHeaders : std::string(kRawHeaderLimit, ' ');
    }
    return answerBody;
}

std::string RequestEngine::SendHttpRequestText(const std::string& url, const std::string& method,
                                               const std::string& proxy, std::string* extraHeaders,
                                               const std::string& body,
                                               std::string* responseHeaders, const Waiter& wait,
                                               Status* status) {
    return text::CutAtNul(
        SendHttpRequest(url, method, proxy, extraHeaders, body, responseHeaders, wait, status));
}

std::string RequestEngine::FetchPage(const std::string& url, const Waiter& wait, Status* status) {
    if (status) *status = 0;
    if (url.empty()) return {};
    auto hop = FetchExchange(url);
    if (!hop) {
        supportlog::Error(
            "net", "page not fetched: not an http or https address: " + supportlog::RedactUrl(url));
        return {};
    }
    auto job =
        std::make_shared<Job>(Job::Kind::Fetch, std::move(*hop), DeadlineFor(impl_->options));
    impl_->Run(job, wait);
    if (status) *status = job->resultStatus;
    return std::move(job->resultBody);
}

void RequestEngine::abandonRequests(std::chrono::milliseconds grace) {
    {
        std::lock_guard lock(impl_->mutex);
        const Clock::time_point at = Clock::now() + grace;
        if (!impl_->abandonAt || at < *impl_->abandonAt) impl_->abandonAt = at;
    }
    curl_multi_wakeup(impl_->multi);
}

std::vector<Cookie> RequestEngine::exportCookies() {
    std::lock_guard lock(impl_->cookieMutex);
    return impl_->cookies.Export(UnixNow());
}

void RequestEngine::importCookie(const Cookie& cookie) {
    std::lock_guard lock(impl_->cookieMutex);
    impl_->cookies.Import(cookie, UnixNow());
}

}  // namespace corvale::net
