#include "server/game/RequestGuard.h"

#include <asio.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/log/Log.h"

namespace heroserver {

namespace {

using tcp = asio::ip::tcp;

// An oversized body up to this size is read away before the refusal; a larger one is cut off.
constexpr std::size_t MAX_DRAIN_BYTES = 8u << 20;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The request head with any Connection header replaced by "Connection: close", and the body
// length it announces (-1 when the head cannot be read, -2 for a chunked body, which the
// protocol never sends).
struct Head {
    std::string rewritten;
    long long contentLength = 0;
    bool expectContinue = false;
    bool ok = false;
};

Head ParseHead(const std::string& head) {
    Head out;
    std::size_t lineEnd = head.find("\r\n");
    if (lineEnd == std::string::npos) return out;
    out.rewritten = head.substr(0, lineEnd + 2);
    std::size_t at = lineEnd + 2;
    while (at < head.size()) {
        std::size_t end = head.find("\r\n", at);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(at, end - at);
        at = end + 2;
        if (line.empty()) continue;
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) return out;
        std::string name = Lower(line.substr(0, colon));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        if (name == "connection" || name == "keep-alive" || name == "proxy-connection") continue;
        if (name == "expect") {
            // Answered here, so a client does not wait for a go-ahead the backend never sees.
            out.expectContinue = Lower(value).rfind("100-continue", 0) == 0;
            continue;
        }
        if (name == "transfer-encoding") return out;
        if (name == "content-length") {
            if (value.empty() || value.size() > 12 || value.find_first_not_of("0123456789 \t") != std::string::npos)
                return out;
            out.contentLength = std::stoll(value);
        }
        out.rewritten += line + "\r\n";
    }
    out.rewritten += "Connection: close\r\n\r\n";
    out.ok = true;
    return out;
}

std::string Plain(int status, const char* reason, const std::string& text) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
}

} // namespace

struct RequestGuard::Impl {
    struct Conn : std::enable_shared_from_this<Conn> {
        Conn(Impl& g, tcp::socket s, std::string peer)
            : guard(g), client(std::move(s)), backend(g.io), deadline(g.io), peer(std::move(peer)) {}
        Impl& guard;
        tcp::socket client;
        tcp::socket backend;
        asio::steady_timer deadline;
        std::string peer;
        std::string request;          // bytes received so far
        std::size_t headEnd = 0;      // 0 until the head is complete
        std::size_t need = 0;         // total bytes of head and body once known
        long long drainLeft = -1;     // an oversized body being read away before the refusal
        std::array<char, 8192> buf{};
        std::array<char, 16384> back{};
        bool done = false;

        void Begin();
        void Read();
        void OnBytes(std::size_t n);
        void Refuse(int status, const char* reason, const std::string& text);
        void Forward(const std::string& bytes);
        void Relay();
        void WatchClient();
        void Finish();
    };

    asio::io_context io;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
    RequestGuardOptions opt;
    int port = 0;
    bool running = false;
    std::map<std::string, int> perPeer;
    int open = 0;
    mutable std::mutex statsMutex;
    Stats stats;

    void Count(std::uint64_t Stats::*field) {
        std::lock_guard<std::mutex> lock(statsMutex);
        ++(stats.*field);
    }
    void Accept();
};

void RequestGuard::Impl::Accept() {
    acceptor->async_accept([this](const asio::error_code& ec, tcp::socket sock) {
        if (ec) {
            if (ec != asio::error::operation_aborted && acceptor && acceptor->is_open()) Accept();
            return;
        }
        asio::error_code peerEc;
        std::string peer = sock.remote_endpoint(peerEc).address().to_string();
        if (peerEc) peer = "?";
        if (perPeer[peer] >= opt.maxPerPeer || open >= opt.maxConnections) {
            // Closed at once: holding it to answer would be what the cap prevents.
            Count(&Stats::refusedPeers);
            asio::error_code ignored;
            sock.close(ignored);
        } else {
            ++perPeer[peer];
            ++open;
            std::make_shared<Conn>(*this, std::move(sock), peer)->Begin();
        }
        Accept();
    });
}

void RequestGuard::Impl::Conn::Begin() {
    auto self = shared_from_this();
    deadline.expires_after(std::chrono::milliseconds(guard.opt.requestDeadlineMs));
    deadline.async_wait([self](const asio::error_code& ec) {
        if (ec || self->done) return;
        if (self->need == 0 || self->request.size() < self->need) {
            self->guard.Count(&Stats::timedOut);
            self->Refuse(408, "Request Timeout", "bad request: the request did not arrive in time");
        } else {
            self->Finish(); // the backend did not answer in time either
        }
    });
    Read();
}

void RequestGuard::Impl::Conn::Read() {
    auto self = shared_from_this();
    client.async_read_some(asio::buffer(buf), [self](const asio::error_code& ec, std::size_t n) {
        if (self->done) return;
        if (ec || n == 0) {
            self->Finish();
            return;
        }
        self->OnBytes(n);
    });
}

void RequestGuard::Impl::Conn::OnBytes(std::size_t n) {
    if (drainLeft >= 0) {
        // Read away rather than reset, so the sender sees the answer instead of a broken pipe.
        drainLeft -= static_cast<long long>(n);
        if (drainLeft <= 0)
            Refuse(400, "Bad Request", "bad request: the body is too large");
        else
            Read();
        return;
    }
    request.append(buf.data(), n);
    if (headEnd == 0) {
        std::size_t end = request.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (request.size() > guard.opt.maxHeaderBytes) {
                guard.Count(&Stats::oversized);
                Refuse(431, "Request Header Fields Too Large", "bad request: the request head is too large");
                return;
            }
            Read();
            return;
        }
        headEnd = end + 4;
        Head head = ParseHead(request.substr(0, headEnd));
        if (!head.ok) {
            Refuse(400, "Bad Request", "bad request: the request head cannot be read");
            return;
        }
        if (static_cast<unsigned long long>(head.contentLength) > guard.opt.maxBodyBytes) {
            guard.Count(&Stats::oversized);
            long long have = static_cast<long long>(request.size() - headEnd);
            request.clear();
            if (head.contentLength > static_cast<long long>(MAX_DRAIN_BYTES) || have >= head.contentLength) {
                Refuse(400, "Bad Request", "bad request: the body is too large");
            } else {
                drainLeft = head.contentLength - have;
                Read();
            }
            return;
        }
        std::string body = request.substr(headEnd);
        request = head.rewritten + body;
        if (head.expectContinue && head.contentLength > 0 && body.empty()) {
            static const std::string CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(client, asio::buffer(CONTINUE), [](const asio::error_code&, std::size_t) {});
        }
        headEnd = head.rewritten.size();
        need = headEnd + static_cast<std::size_t>(head.contentLength);
    }
    if (request.size() > need) request.resize(need); // one request per connection
    if (request.size() < need) {
        Read();
        return;
    }
    guard.Count(&Stats::forwarded);
    Forward(request);
}

void RequestGuard::Impl::Conn::Refuse(int status, const char* reason, const std::string& text) {
    auto self = shared_from_this();
    auto bytes = std::make_shared<std::string>(Plain(status, reason, text));
    asio::async_write(client, asio::buffer(*bytes), [self, bytes](const asio::error_code&, std::size_t) { self->Finish(); });
}

void RequestGuard::Impl::Conn::Forward(const std::string& bytes) {
    auto self = shared_from_this();
    // The backend may hold an answer (fault switches): the deadline now only guards our side.
    deadline.cancel();
    tcp::endpoint ep(asio::ip::make_address(guard.opt.backendHost), static_cast<unsigned short>(guard.opt.backendPort));
    backend.async_connect(ep, [self](const asio::error_code& ec) {
        if (self->done) return;
        if (ec) {
            self->Refuse(503, "Service Unavailable", "the game server is not running");
            return;
        }
        asio::async_write(self->backend, asio::buffer(self->request), [self](const asio::error_code& wec, std::size_t) {
            if (self->done) return;
            if (wec) {
                self->Finish();
                return;
            }
            self->Relay();
            self->WatchClient();
        });
    });
}

// A client that gives up on a held answer closes; the exchange ends with it, so its slot under
// the per-peer cap is free again.
void RequestGuard::Impl::Conn::WatchClient() {
    auto self = shared_from_this();
    client.async_read_some(asio::buffer(buf), [self](const asio::error_code& ec, std::size_t n) {
        if (self->done) return;
        if (ec || n == 0) {
            self->Finish();
            return;
        }
        self->WatchClient(); // bytes past the one request are ignored
    });
}

void RequestGuard::Impl::Conn::Relay() {
    auto self = shared_from_this();
    backend.async_read_some(asio::buffer(back), [self](const asio::error_code& ec, std::size_t n) {
        if (self->done) return;
        if (ec || n == 0) {
            self->Finish();
            return;
        }
        asio::async_write(self->client, asio::buffer(self->back.data(), n), [self](const asio::error_code& wec, std::size_t) {
            if (self->done) return;
            if (wec) {
                self->Finish();
                return;
            }
            self->Relay();
        });
    });
}

void RequestGuard::Impl::Conn::Finish() {
    if (done) return;
    done = true;
    deadline.cancel();
    asio::error_code ignored;
    client.shutdown(tcp::socket::shutdown_both, ignored);
    client.close(ignored);
    backend.close(ignored);
    auto it = guard.perPeer.find(peer);
    if (it != guard.perPeer.end() && --it->second <= 0) guard.perPeer.erase(it);
    --guard.open;
}

RequestGuard::RequestGuard() : impl_(std::make_unique<Impl>()) {}
RequestGuard::~RequestGuard() { Stop(); }

bool RequestGuard::Start(const RequestGuardOptions& options, std::string* error) {
    if (impl_->running) {
        if (error) *error = "already running";
        return false;
    }
    impl_ = std::make_unique<Impl>();
    Impl& g = *impl_;
    g.opt = options;
    try {
        tcp::endpoint ep(asio::ip::make_address(options.host), static_cast<unsigned short>(options.port));
        g.acceptor.emplace(g.io);
        g.acceptor->open(ep.protocol());
        // Lets a restarted server take its port back from connections still in TIME_WAIT; unlike
        // port sharing, a second live server is refused.
        g.acceptor->set_option(tcp::acceptor::reuse_address(true));
        g.acceptor->bind(ep);
        g.acceptor->listen();
        g.port = g.acceptor->local_endpoint().port();
    } catch (const std::system_error& e) {
        if (error)
            *error = "cannot listen on " + options.host + ":" + std::to_string(options.port) + ": " +
                     (e.code() == asio::error::address_in_use ? std::string("address already in use") : e.code().message());
        g.acceptor.reset();
        return false;
    }
    g.work.emplace(asio::make_work_guard(g.io));
    g.Accept();
    g.running = true;
    g.thread = std::thread([&g] {
        for (;;) {
            try {
                g.io.run();
                return;
            } catch (const std::exception& e) {
                hero::Log::Error(std::string("server: request guard: ") + e.what());
            }
        }
    });
    return true;
}

int RequestGuard::Port() const { return impl_->running ? impl_->port : 0; }

void RequestGuard::Stop() {
    Impl& g = *impl_;
    if (!g.running) return;
    asio::post(g.io, [&g] {
        asio::error_code ignored;
        if (g.acceptor) g.acceptor->close(ignored);
    });
    g.work.reset();
    g.io.stop();
    if (g.thread.joinable()) g.thread.join();
    g.running = false;
}

RequestGuard::Stats RequestGuard::GetStats() const {
    std::lock_guard<std::mutex> lock(impl_->statsMutex);
    return impl_->stats;
}

} // namespace heroserver
