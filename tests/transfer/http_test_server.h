#pragma once
// An HTTP/1.1 server on 127.0.0.1 for the download tests. It records the raw head of every
// request, serves resources from memory with "Range: bytes=N-" support, and injects faults per
// resource. Each connection runs on its own thread; the destructor stops and joins them all.

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvale::transfer::testing {

struct Resource {
    std::shared_ptr<const std::string> body;
    int status = 200;                // anything but 200 is sent with a short text body
    std::string location;            // answer 302 with this Location instead
    std::string contentDisposition;  // sent when not empty
    bool sendContentLength = true;   // false: the body ends when the connection closes
    bool ignoreRange = false;        // answer 200 with the whole body to a Range request
    bool wrongContentRange = false;  // answer 206 with a Content-Range off by one byte
    int breakRangeAnswers = 0;       // the first n Range answers close after 100 KiB
    int wholeAnswerPauseMs = 0;      // answers without Range pause before each 64 KiB
    int chunkPauseMs = 0;            // every answer pauses before each 64 KiB
    bool breakEveryAnswer = false;   // every answer stops halfway and closes
    long stallAfterBytes = -1;       // send this much of the body, then nothing until shutdown
    std::string contentType;         // sent when not empty
    std::string etag;                // sent as ETag when not empty; If-Range is compared to it
    std::string lastModified;        // sent as Last-Modified when not empty
    int answers503 = 0;              // the first n requests are answered 503
    int resetsBeforeAnyByte = 0;     // the first n requests are reset before any byte of answer
    long cutAtOffset = -1;           // an answer that would send this file offset is reset there
    int cuts = 1;                    // ... this many times
    // After the last cut the resource serves this body and entity tag instead (the file changed
    // on the server between two tries).
    std::shared_ptr<const std::string> bodyAfterCut;
    std::string etagAfterCut;
};

class HttpTestServer {
public:
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool listening() const { return listener_ >= 0; }
    int port() const { return port_; }
    std::string Url(const std::string& path) const;
    void Serve(const std::string& path, Resource resource);
    // The head (request line and header lines, CRLFs included) of every request, in arrival
    // order.
    std::vector<std::string> Requests() const;
    // Body bytes sent in all answers so far.
    long long BodyBytesSent() const { return bodyBytesSent_.load(); }

private:
    void AcceptLoop();
    void Handle(int fd);
    void Respond(int fd, const std::string& head);
    bool SendAll(int fd, const char* data, std::size_t size);
    void WaitForShutdown();

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<long long> bodyBytesSent_{0};
    mutable std::mutex mutex_;
    std::condition_variable shutdown_;
    std::map<std::string, Resource> resources_;
    std::map<std::string, int> rangeAnswers_;
    std::vector<std::string> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace corvale::transfer::testing
