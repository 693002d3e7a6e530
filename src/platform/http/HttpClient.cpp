#include "platform/http/HttpClient.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <curl/curl.h>

#include "platform/log/Log.h"

namespace hero {
namespace {

void GlobalInit() {
    // curl_global_init has to come before other curl use, and call_once makes later or
    // simultaneous clients skip it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

// ---------------------------------------------------------------- HttpRequest

HttpRequest::~HttpRequest() {
    // The transfer writes into this object's buffers, so curl must let go of them before they are
    // freed.
    if (!done_ && client_)
        client_->Detach(this);
}

size_t HttpRequest::OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<HttpRequest*>(user);
    size_t n = size * count;
    // A block that would pass the limit is dropped whole: with a limit of 100 and 90 bytes stored,
    // a block of 20 ends the transfer and the body stays at 90.
    if (request->body_.size() + n > request->maxAnswer_) {
        request->overflow_ = true;
        return 0; // aborts the transfer with a write error
    }
    request->body_.append(data, n);
    return n;
}

bool HttpRequest::IsDone() {
    // Polling moves all of the client's transfers along, so asking one request can finish others
    // too.
    if (!done_ && client_)
        client_->Poll();
    return done_;
}

void HttpRequest::Cancel() {
    if (done_)
        return;
    // Detached first, so no later Poll can find this request and overwrite the "cancelled" result.
    if (client_)
        client_->Detach(this);
    done_ = true;
    error_ = "cancelled";
}

// ---------------------------------------------------------------- HttpClient

HttpClient::HttpClient() {
    GlobalInit();
    multi_ = curl_multi_init();
}

// The loop walks a copy of active_, because Detach erases from the original.
HttpClient::~HttpClient() {
    // Requests hold the client, so none can be running here; this is only belt and braces.
    for (HttpRequest* r : std::vector<HttpRequest*>(active_))
        Detach(r);
    if (multi_)
        curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::shared_ptr<HttpClient> HttpClient::Create() { return std::shared_ptr<HttpClient>(new HttpClient()); }

std::shared_ptr<HttpClient> HttpClient::Shared() {
    static std::shared_ptr<HttpClient> shared = Create();
    return shared;
}

std::shared_ptr<HttpRequest> HttpClient::Post(const std::string& url, std::string body, const std::string& contentType,
                                              size_t maxAnswerBytes) {
    std::shared_ptr<HttpRequest> request(new HttpRequest());
    request->client_ = shared_from_this();
    request->requestBody_ = std::move(body);
    request->maxAnswer_ = maxAnswerBytes;

    CURL* easy = curl_easy_init();
    if (!easy || !multi_) {
        if (easy)
            curl_easy_cleanup(easy);
        request->done_ = true;
        request->error_ = "the HTTP library could not start a transfer";
        return request;
    }
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request->errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Only web addresses: a configured URL must not make the transfer read files or other schemes.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A server may move its endpoint; follow a few hops, but never from https down to http.
    const bool secure = url.compare(0, 8, "https://") == 0 || url.compare(0, 8, "HTTPS://") == 0;
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    // The body is the request: a moved endpoint still gets it as a POST (303 alone means GET).
    curl_easy_setopt(easy, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_301 | CURL_REDIR_POST_302));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, CONNECT_TIMEOUT_SECONDS);
    if (!caFile_.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile_.c_str());
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->requestBody_.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->requestBody_.size()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequest::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, request.get());

    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
    // No "Expect: 100-continue" round trip for larger bodies.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    request->headers_ = headers;

    CURLcode urlCode = curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (urlCode != CURLE_OK) {
        request->done_ = true;
        request->error_ = std::string("bad URL: ") + curl_easy_strerror(urlCode);
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        request->headers_ = nullptr;
        return request;
    }
    CURLMcode add = curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
    if (add != CURLM_OK) {
        request->done_ = true;
        request->error_ = std::string("the transfer could not start: ") + curl_multi_strerror(add);
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        request->headers_ = nullptr;
        return request;
    }
    request->easy_ = easy;
    active_.push_back(request.get());
    // Starts the exchange now rather than at the next frame's poll, so a local answer is in by
    // then. Only transfers move here; the caller's handlers still run on a later frame.
    Poll();
    return request;
}

void HttpClient::Poll() {
    if (!multi_ || active_.empty())
        return;
    CURLM* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(multi, &running);
    // A step can leave a socket ready at once (a connect that completed, a request sent and its
    // answer already in): take those without waiting, a few rounds at most, so one poll carries
    // an exchange as far as it can go without blocking the frame.
    for (int round = 0; running > 0 && round < 4; ++round) {
        int ready = 0;
        if (curl_multi_poll(multi, nullptr, 0, 0, &ready) != CURLM_OK || ready == 0)
            break;
        curl_multi_perform(multi, &running);
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        void* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        auto* request = static_cast<HttpRequest*>(priv);
        int code = msg->data.result;
        if (request && std::find(active_.begin(), active_.end(), request) != active_.end())
            Finish(request, code);
    }
}

void HttpClient::Finish(HttpRequest* request, int curlCode) {
    CURL* easy = static_cast<CURL*>(request->easy_);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    request->status_ = status;
    if (curlCode != CURLE_OK) {
        if (curlCode == CURLE_TOO_MANY_REDIRECTS) {
            request->error_ = "more than " + std::to_string(MAX_REDIRECTS) + " redirects";
        } else if (curlCode == CURLE_UNSUPPORTED_PROTOCOL && status >= 300 && status < 400) {
            request->error_ = "refused a redirect away from https";
        } else if (request->overflow_) {
            request->error_ = "the answer is larger than " + std::to_string(request->maxAnswer_) + " bytes";
        } else if (request->errorBuffer_[0] != '\0') {
            request->error_ = request->errorBuffer_;
        } else {
            request->error_ = curl_easy_strerror(static_cast<CURLcode>(curlCode));
        }
        // curl says "Couldn't connect" alike for a refused port and for a machine with no client
        // port left (EADDRNOTAVAIL); the system's own reason tells them apart.
        long osErrno = 0;
        if (curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno) == CURLE_OK && osErrno != 0)
            request->error_ += " (" + std::string(std::strerror(static_cast<int>(osErrno))) + ")";
    } else if (status >= 400) {
        request->error_ = "HTTP status " + std::to_string(status);
    } else if (status >= 300) {
        // A redirect that could not be followed (no Location) carries no answer.
        request->error_ = "HTTP status " + std::to_string(status) + " without a usable new address";
    }
    request->done_ = true;
    Detach(request);
}

// Finish, Cancel and both destructors release transfers through here. The pointers are cleared
// after use, so a second call does nothing.
void HttpClient::Detach(HttpRequest* request) {
    auto it = std::find(active_.begin(), active_.end(), request);
    if (it != active_.end())
        active_.erase(it);
    if (request->easy_) {
        CURL* easy = static_cast<CURL*>(request->easy_);
        // The handle must leave the multi handle before it is cleaned up, and the header list is
        // freed last because the handle refers to it.
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
        curl_easy_cleanup(easy);
        request->easy_ = nullptr;
    }
    if (request->headers_) {
        curl_slist_free_all(static_cast<curl_slist*>(request->headers_));
        request->headers_ = nullptr;
    }
}

} // namespace hero
