#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hero {

class HttpClient;

// One HTTP exchange, polled from the frame loop. Created by HttpClient::Post; the client owns
// the transfer while it runs, the handle keeps the results.
class HttpRequest {
public:
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Drives the transfer without blocking (advances every transfer of its client) and tells
    // whether it has ended: finished, failed or cancelled.
    bool IsDone();
    // Empty on success; otherwise why the exchange failed (no connection, time-out, an HTTP
    // status of 400 or more, an oversized answer, cancelled).
    const std::string& error() const { return error_; }
    bool HasError() const { return !error_.empty(); }
    // The HTTP status, 0 when no answer arrived.
    long status() const { return status_; }
    // The answer body (also kept on an HTTP error status).
    const std::string& text() const { return body_; }
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(body_.begin(), body_.end()); }
    size_t bytesReceived() const { return body_.size(); }
    // Stops the transfer; it then reads as done with the error "cancelled".
    void Cancel();

private:
    friend class HttpClient;
    HttpRequest() = default;
    static size_t OnWrite(char* data, size_t size, size_t count, void* user);
    std::shared_ptr<HttpClient> client_;
    void* easy_ = nullptr;  // the transfer while it runs
    bool done_ = false;
    long status_ = 0;
    std::string error_;
    std::string body_;
    std::string requestBody_;
    void* headers_ = nullptr;
    size_t maxAnswer_ = 0;
    bool overflow_ = false;
    char errorBuffer_[256] = {};
};

// A libcurl multi handle: every transfer it holds advances whenever one of them is polled; no
// call blocks. HTTPS uses the system's CA bundle.
class HttpClient : public std::enable_shared_from_this<HttpClient> {
public:
    static constexpr size_t DEFAULT_MAX_ANSWER = 64u * 1024u * 1024u;
    // Connection time-out of a transfer, in seconds (a stalled answer is the caller's to cut).
    static constexpr long CONNECT_TIMEOUT_SECONDS = 15;
    // Redirects followed before the transfer fails; an https address never moves to http.
    static constexpr long MAX_REDIRECTS = 5;

    static std::shared_ptr<HttpClient> Create();
    // The shared client of the process.
    static std::shared_ptr<HttpClient> Shared();
    ~HttpClient();

    // Starts a POST of `body` with the given content type (and no other header). A URL the
    // library refuses comes back already done, with an error.
    std::shared_ptr<HttpRequest> Post(const std::string& url, std::string body, const std::string& contentType,
                                      size_t maxAnswerBytes = DEFAULT_MAX_ANSWER);

    // Trusts the certificates in this PEM file instead of the system's bundle (a private CA).
    void SetCaFile(std::string path) { caFile_ = std::move(path); }

    // Advances every transfer without blocking.
    void Poll();
    size_t activeCount() const { return active_.size(); }

private:
    HttpClient();
    void Finish(HttpRequest* request, int curlCode);
    void Detach(HttpRequest* request);
    friend class HttpRequest;
    void* multi_ = nullptr;
    std::vector<HttpRequest*> active_;
    std::string caFile_;
};

} // namespace hero
