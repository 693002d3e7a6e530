#include "server/game/RequestGuard.h"

#include <asio.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <vector>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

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

// Calls `take(name, value, line)` for each header line of `head` from `at` on, the name in lower
// case and the value without its leading blanks; false when a line has no colon or `take` refuses.
template <class Take>
bool EachHeader(const std::string& head, std::size_t at, Take&& take) {
    while (at < head.size()) {
        std::size_t end = head.find("\r\n", at);
        if (end == std::string::npos) end = head.size();
        const std::string line = head.substr(at, end - at);
        at = end + 2;
        if (line.empty()) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) return false;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        if (!take(Lower(line.substr(0, colon)), value, line)) return false;
    }
    return true;
}

// The request head as handed on (connection headers replaced by a keep-alive of our own) and
// what it says about the exchange.
struct Head {
    std::string rewritten;
    long long contentLength = 0;
    bool expectContinue = false;
    bool clientClose = false; // the client wants the connection closed after the answer
    bool noBody = false;      // a HEAD request: its answer has a length but no body
    bool ok = false;
};

Head ParseHead(const std::string& head) {
    Head out;
    std::size_t lineEnd = head.find("\r\n");
    if (lineEnd == std::string::npos) return out;
    const std::string requestLine = head.substr(0, lineEnd);
    out.rewritten = requestLine + "\r\n";
    out.noBody = requestLine.rfind("HEAD ", 0) == 0;
    const bool http10 = requestLine.size() >= 8 && requestLine.compare(requestLine.size() - 8, 8, "HTTP/1.0") == 0;
    bool keepAliveAsked = false;
    const bool framed = EachHeader(head, lineEnd + 2, [&](const std::string& name, const std::string& value, const std::string& line) {
        if (name == "connection") {
            const std::string v = Lower(value);
            if (v.find("close") != std::string::npos) out.clientClose = true;
            if (v.find("keep-alive") != std::string::npos) keepAliveAsked = true;
            return true;
        }
        if (name == "keep-alive" || name == "proxy-connection") return true;
        if (name == "expect") {
            // Answered here, so a client does not wait for a go-ahead the backend never sees.
            out.expectContinue = Lower(value).rfind("100-continue", 0) == 0;
            return true;
        }
        // The protocol never sends a chunked body; refusing it keeps request framing ours alone.
        if (name == "transfer-encoding") return false;
        if (name == "content-length") {
            if (value.empty() || value.size() > 12 || value.find_first_not_of("0123456789 \t") != std::string::npos)
                return false;
            out.contentLength = std::stoll(value);
        }
        out.rewritten += line + "\r\n";
        return true;
    });
    if (!framed) return out;
    if (http10 && !keepAliveAsked) out.clientClose = true;
    out.rewritten += "Connection: Keep-Alive\r\n\r\n";
    out.ok = true;
    return out;
}

// The handlers' answer head as passed to the client, and how its body ends.
struct AnswerHead {
    std::string rewritten;       // without the handlers' connection headers
    long long contentLength = -1; // -1: the body runs until the handlers close
    bool backendClose = false;    // the handlers close their side after this answer
    bool ok = false;
};

AnswerHead ParseAnswerHead(const std::string& head, bool noBody) {
    AnswerHead out;
    std::size_t lineEnd = head.find("\r\n");
    if (lineEnd == std::string::npos || head.compare(0, 5, "HTTP/") != 0) return out;
    int status = 0;
    if (std::size_t sp = head.find(' '); sp != std::string::npos && sp < lineEnd) status = std::atoi(head.c_str() + sp + 1);
    out.rewritten = head.substr(0, lineEnd + 2);
    bool chunked = false;
    const bool framed = EachHeader(head, lineEnd + 2, [&](const std::string& name, const std::string& value, const std::string& line) {
        if (name == "connection") {
            if (Lower(value).find("close") != std::string::npos) out.backendClose = true;
            return true;
        }
        if (name == "keep-alive") return true;
        if (name == "transfer-encoding") chunked = true;
        if (name == "content-length") out.contentLength = std::atoll(value.c_str());
        out.rewritten += line + "\r\n";
        return true;
    });
    if (!framed) return out;
    if (chunked) out.contentLength = -1;
    if (noBody || status == 204 || status == 304 || (status >= 100 && status < 200)) out.contentLength = 0;
    out.ok = true;
    return out;
}

std::string Plain(int status, const char* reason, const std::string& text) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
}

void NoDelay(tcp::socket& s) {
    asio::error_code ignored;
    s.set_option(tcp::no_delay(true), ignored);
}

// A client that writes its head and body apart without TCP_NODELAY holds the body until the head
// is acknowledged; acknowledging at once (the kernel otherwise waits up to 40 ms to piggyback
// the ACK) keeps such a client from paying that on every request of a kept connection.
void QuickAck(tcp::socket& s) {
#ifdef TCP_QUICKACK
    int on = 1;
    ::setsockopt(s.native_handle(), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
    (void)s;
#endif
}

// A kept connection to the handlers, idle or carrying one exchange.
struct Backend {
    explicit Backend(asio::io_context& io) : socket(io) {}
    tcp::socket socket;
    bool connected = false;
    std::chrono::steady_clock::time_point idleSince;

    // An idle connection the handlers closed (their keep-alive ran out) must not carry a request.
    bool StillOpen() {
        if (!connected || !socket.is_open()) return false;
        char c;
        ssize_t n = ::recv(socket.native_handle(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    void Close() {
        asio::error_code ignored;
        socket.close(ignored);
    }
};

// Idle backend connections are closed after this, so the handler threads behind them stop polling.
constexpr auto BACKEND_IDLE = std::chrono::seconds(2);
// Bytes of a pipelined next request held while an answer is on its way.
constexpr std::size_t MAX_PIPELINED_BYTES = 64 * 1024;
constexpr std::size_t MAX_ANSWER_HEAD_BYTES = 64 * 1024;

} // namespace

struct RequestGuard::Impl {
    struct Conn : std::enable_shared_from_this<Conn> {
        enum class Phase { Reading, Exchange, Closing };
        enum class Wait { Deadline, Idle };
        Conn(Impl& g, tcp::socket s, std::string peer) : guard(g), client(std::move(s)), timer(g.io), peer(std::move(peer)) {}
        Impl& guard;
        tcp::socket client;
        asio::steady_timer timer;
        unsigned timerGen = 0;        // a timer callback of an earlier wait is stale
        std::string peer;
        Phase phase = Phase::Reading;
        std::string in;               // received bytes not yet handed on
        std::string out;              // the request as handed on
        std::size_t headEnd = 0;      // 0 until the head of the current request is complete
        std::size_t need = 0;         // bytes of head and body in `in` once known
        std::string rewrittenHead;
        long long bodyLength = 0;
        long long drainLeft = -1;     // an oversized body being read away before the refusal
        bool firstByteWait = false;   // a kept connection waiting for its next request
        bool closeAfter = false;      // the answer in hand ends the connection
        bool noBody = false;
        int served = 0;
        bool reading = false;         // a client read is outstanding
        std::shared_ptr<Backend> backend;
        std::string answer;           // the handlers' answer head while it arrives
        bool answerHeadDone = false;
        long long answerLeft = -1;    // body bytes still to relay; -1 until the handlers close
        bool backendReusable = true;
        std::array<char, 8192> buf{};
        std::array<char, 16384> back{};
        bool done = false;

        void Begin();
        void Arm(int ms, Wait wait);
        void ReadClient();
        void Parse();
        void Refuse(int status, const char* reason, const std::string& text);
        void OnBackend(std::shared_ptr<Backend> b);
        void Send();
        void ReadBackend();
        void WriteClient(std::shared_ptr<std::string> bytes);
        void ExchangeDone();
        void DropBackend();
        void Finish();
    };

    asio::io_context io;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::optional<asio::steady_timer> sweep;
    std::thread thread;
    RequestGuardOptions opt;
    int port = 0;
    bool running = false;
    std::map<std::string, int> perPeer;
    int open = 0;
    std::map<Conn*, std::weak_ptr<Conn>> live;
    std::vector<std::shared_ptr<Backend>> idle;
    int backends = 0; // open backend connections, idle or busy
    std::deque<std::weak_ptr<Conn>> waiting;
    mutable std::mutex statsMutex;
    Stats stats;

    void Count(std::uint64_t Stats::*field) {
        std::lock_guard<std::mutex> lock(statsMutex);
        ++(stats.*field);
    }
    void Accept();
    void Acquire(const std::shared_ptr<Conn>& c);
    void Release(std::shared_ptr<Backend> b, bool reusable);
    void Sweep();
    void CloseAll();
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
            NoDelay(sock);
            QuickAck(sock);
            auto conn = std::make_shared<Conn>(*this, std::move(sock), peer);
            live[conn.get()] = conn;
            conn->Begin();
        }
        Accept();
    });
}

void RequestGuard::Impl::Acquire(const std::shared_ptr<Conn>& c) {
    while (!idle.empty()) {
        std::shared_ptr<Backend> b = std::move(idle.back());
        idle.pop_back();
        if (b->StillOpen()) {
            c->OnBackend(std::move(b));
            return;
        }
        b->Close();
        --backends;
    }
    if (backends < opt.maxBackendConnections) {
        ++backends;
        c->OnBackend(std::make_shared<Backend>(io));
        return;
    }
    waiting.push_back(c);
}

void RequestGuard::Impl::Release(std::shared_ptr<Backend> b, bool reusable) {
    if (reusable && running && b->connected) {
        b->idleSince = std::chrono::steady_clock::now();
        idle.push_back(std::move(b));
    } else {
        b->Close();
        --backends;
    }
    // One connection came free: the longest waiting request takes it.
    while (!waiting.empty()) {
        std::shared_ptr<Conn> next = waiting.front().lock();
        waiting.pop_front();
        if (next && !next->done) {
            Acquire(next);
            return;
        }
    }
}

void RequestGuard::Impl::Sweep() {
    sweep->expires_after(std::chrono::seconds(1));
    sweep->async_wait([this](const asio::error_code& ec) {
        if (ec) return;
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(idle, [&](const std::shared_ptr<Backend>& b) {
            if (now - b->idleSince < BACKEND_IDLE) return false;
            b->Close();
            --backends;
            return true;
        });
        Sweep();
    });
}

void RequestGuard::Impl::CloseAll() {
    asio::error_code ignored;
    if (acceptor) acceptor->close(ignored);
    if (sweep) sweep->cancel();
    waiting.clear();
    std::vector<std::shared_ptr<Conn>> conns;
    for (auto& [raw, weak] : live)
        if (auto c = weak.lock()) conns.push_back(std::move(c));
    for (auto& c : conns) c->Finish();
    for (auto& b : idle) b->Close();
    idle.clear();
}

void RequestGuard::Impl::Conn::Begin() {
    Arm(guard.opt.requestDeadlineMs, Wait::Deadline);
    ReadClient();
}

void RequestGuard::Impl::Conn::Arm(int ms, Wait wait) {
    auto self = shared_from_this();
    const unsigned gen = ++timerGen;
    timer.expires_after(std::chrono::milliseconds(ms));
    timer.async_wait([self, gen, wait](const asio::error_code& ec) {
        if (ec || self->done || gen != self->timerGen) return;
        if (wait == Wait::Idle) {
            self->guard.Count(&Stats::idleClosed);
            self->Finish();
        } else if (self->phase == Phase::Reading) {
            self->guard.Count(&Stats::timedOut);
            self->Refuse(408, "Request Timeout", "bad request: the request did not arrive in time");
        }
    });
}

void RequestGuard::Impl::Conn::ReadClient() {
    reading = true;
    auto self = shared_from_this();
    client.async_read_some(asio::buffer(buf), [self](const asio::error_code& ec, std::size_t n) {
        self->reading = false;
        if (self->done) return;
        if (!ec && n > 0) QuickAck(self->client);
        if (ec || n == 0) {
            // Also a client giving up on a held answer: its slot under the per-peer cap is free again.
            self->Finish();
            return;
        }
        if (self->phase == Phase::Closing) return;
        if (self->drainLeft >= 0) {
            // Read away rather than reset, so the sender sees the answer instead of a broken pipe.
            self->drainLeft -= static_cast<long long>(n);
            if (self->drainLeft <= 0)
                self->Refuse(400, "Bad Request", "bad request: the body is too large");
            else
                self->ReadClient();
            return;
        }
        self->in.append(self->buf.data(), n);
        if (self->phase == Phase::Reading) {
            self->Parse();
        } else if (self->in.size() <= MAX_PIPELINED_BYTES) {
            self->ReadClient(); // the next request, held until this answer is out
        }
    });
}

void RequestGuard::Impl::Conn::Parse() {
    if (in.empty()) {
        if (!reading) ReadClient();
        return;
    }
    if (firstByteWait) {
        // A next request has begun: from here it has the deadline to arrive whole.
        firstByteWait = false;
        Arm(guard.opt.requestDeadlineMs, Wait::Deadline);
    }
    if (headEnd == 0) {
        std::size_t end = in.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (in.size() > guard.opt.maxHeaderBytes) {
                guard.Count(&Stats::oversized);
                Refuse(431, "Request Header Fields Too Large", "bad request: the request head is too large");
                return;
            }
            if (!reading) ReadClient();
            return;
        }
        Head head = ParseHead(in.substr(0, end + 4));
        if (!head.ok) {
            Refuse(400, "Bad Request", "bad request: the request head cannot be read");
            return;
        }
        if (static_cast<unsigned long long>(head.contentLength) > guard.opt.maxBodyBytes) {
            guard.Count(&Stats::oversized);
            long long have = static_cast<long long>(in.size() - (end + 4));
            in.clear();
            if (head.contentLength > static_cast<long long>(MAX_DRAIN_BYTES) || have >= head.contentLength) {
                Refuse(400, "Bad Request", "bad request: the body is too large");
            } else {
                drainLeft = head.contentLength - have;
                if (!reading) ReadClient();
            }
            return;
        }
        headEnd = end + 4;
        rewrittenHead = std::move(head.rewritten);
        bodyLength = head.contentLength;
        closeAfter = head.clientClose;
        noBody = head.noBody;
        need = headEnd + static_cast<std::size_t>(head.contentLength);
        if (head.expectContinue && head.contentLength > 0 && in.size() == headEnd) {
            static const std::string CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(client, asio::buffer(CONTINUE), [](const asio::error_code&, std::size_t) {});
        }
    }
    if (in.size() < need) {
        if (!reading) ReadClient();
        return;
    }
    out = rewrittenHead;
    out.append(in, headEnd, static_cast<std::size_t>(bodyLength));
    in.erase(0, need);
    headEnd = need = 0;
    if (++served >= guard.opt.maxRequestsPerConnection) closeAfter = true;
    guard.Count(&Stats::forwarded);
    phase = Phase::Exchange;
    // The handlers may hold an answer (fault switches): the deadline only guards the request.
    ++timerGen;
    timer.cancel();
    guard.Acquire(shared_from_this());
    // Watch the client meanwhile: one that gives up ends the exchange.
    if (!done && !reading && in.size() <= MAX_PIPELINED_BYTES) ReadClient();
}

void RequestGuard::Impl::Conn::Refuse(int status, const char* reason, const std::string& text) {
    phase = Phase::Closing;
    ++timerGen;
    timer.cancel();
    auto self = shared_from_this();
    auto bytes = std::make_shared<std::string>(Plain(status, reason, text));
    asio::async_write(client, asio::buffer(*bytes), [self, bytes](const asio::error_code&, std::size_t) { self->Finish(); });
}

void RequestGuard::Impl::Conn::OnBackend(std::shared_ptr<Backend> b) {
    if (done) {
        guard.Release(std::move(b), true);
        return;
    }
    backend = std::move(b);
    answer.clear();
    answerHeadDone = false;
    answerLeft = -1;
    backendReusable = true;
    if (backend->connected) {
        Send();
        return;
    }
    auto self = shared_from_this();
    tcp::endpoint ep(asio::ip::make_address(guard.opt.backendHost), static_cast<unsigned short>(guard.opt.backendPort));
    guard.Count(&Stats::backendConnects);
    backend->socket.async_connect(ep, [self](const asio::error_code& ec) {
        if (self->done || !self->backend) return;
        if (ec) {
            self->DropBackend();
            self->Refuse(503, "Service Unavailable", "the game server is not running");
            return;
        }
        self->backend->connected = true;
        NoDelay(self->backend->socket);
        self->Send();
    });
}

void RequestGuard::Impl::Conn::Send() {
    auto self = shared_from_this();
    asio::async_write(backend->socket, asio::buffer(out), [self](const asio::error_code& ec, std::size_t) {
        if (self->done || !self->backend) return;
        if (ec) {
            self->DropBackend();
            self->Finish();
            return;
        }
        self->ReadBackend();
    });
}

void RequestGuard::Impl::Conn::ReadBackend() {
    auto self = shared_from_this();
    backend->socket.async_read_some(asio::buffer(back), [self](const asio::error_code& ec, std::size_t n) {
        if (self->done || !self->backend) return;
        if (ec || n == 0) {
            // An answer without a length ends here; anything else was cut short.
            self->DropBackend();
            self->Finish();
            return;
        }
        auto bytes = std::make_shared<std::string>();
        if (!self->answerHeadDone) {
            self->answer.append(self->back.data(), n);
            std::size_t end = self->answer.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (self->answer.size() > MAX_ANSWER_HEAD_BYTES) {
                    self->DropBackend();
                    self->Finish();
                } else {
                    self->ReadBackend();
                }
                return;
            }
            AnswerHead head = ParseAnswerHead(self->answer.substr(0, end + 4), self->noBody);
            if (!head.ok) {
                self->DropBackend();
                self->Finish();
                return;
            }
            self->answerHeadDone = true;
            if (head.backendClose) self->backendReusable = false;
            if (head.contentLength < 0) {
                // Relayed until the handlers close, so the client can only tell the end by the close.
                self->closeAfter = true;
                self->backendReusable = false;
            }
            *bytes = head.rewritten + (self->closeAfter ? "Connection: close\r\n\r\n" : "\r\n");
            std::string_view body(self->answer);
            body.remove_prefix(end + 4);
            if (head.contentLength >= 0) {
                if (static_cast<long long>(body.size()) > head.contentLength) {
                    body = body.substr(0, static_cast<std::size_t>(head.contentLength));
                    self->backendReusable = false; // bytes past the answer: the connection is out of step
                }
                self->answerLeft = head.contentLength - static_cast<long long>(body.size());
            }
            bytes->append(body);
            self->answer.clear();
        } else {
            std::size_t take = n;
            if (self->answerLeft >= 0 && static_cast<long long>(n) > self->answerLeft) {
                take = static_cast<std::size_t>(self->answerLeft);
                self->backendReusable = false;
            }
            bytes->assign(self->back.data(), take);
            if (self->answerLeft >= 0) self->answerLeft -= static_cast<long long>(take);
        }
        self->WriteClient(std::move(bytes));
    });
}

void RequestGuard::Impl::Conn::WriteClient(std::shared_ptr<std::string> bytes) {
    auto self = shared_from_this();
    asio::async_write(client, asio::buffer(*bytes), [self, bytes](const asio::error_code& ec, std::size_t) {
        if (self->done || !self->backend) return;
        if (ec) {
            self->DropBackend();
            self->Finish();
            return;
        }
        if (self->answerLeft == 0)
            self->ExchangeDone();
        else
            self->ReadBackend();
    });
}

void RequestGuard::Impl::Conn::ExchangeDone() {
    std::shared_ptr<Backend> b = std::move(backend);
    guard.Release(std::move(b), backendReusable);
    if (closeAfter) {
        Finish();
        return;
    }
    phase = Phase::Reading;
    firstByteWait = true;
    Arm(guard.opt.idleTimeoutMs, Wait::Idle);
    Parse(); // a pipelined request may be waiting already
}

void RequestGuard::Impl::Conn::DropBackend() {
    if (!backend) return;
    std::shared_ptr<Backend> b = std::move(backend);
    guard.Release(std::move(b), false);
}

void RequestGuard::Impl::Conn::Finish() {
    if (done) return;
    done = true;
    ++timerGen;
    timer.cancel();
    asio::error_code ignored;
    client.shutdown(tcp::socket::shutdown_both, ignored);
    client.close(ignored);
    // Mid-exchange the handlers' connection is out of step with any next request.
    DropBackend();
    auto it = guard.perPeer.find(peer);
    if (it != guard.perPeer.end() && --it->second <= 0) guard.perPeer.erase(it);
    --guard.open;
    guard.live.erase(this);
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
    g.opt.maxBackendConnections = std::max(1, g.opt.maxBackendConnections);
    g.opt.maxRequestsPerConnection = std::max(1, g.opt.maxRequestsPerConnection);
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
    g.sweep.emplace(g.io);
    g.Sweep();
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
    // Every connection is closed now, kept ones included: none may hold the stop (or the exit
    // of the program that embeds the server) until its idle time runs out.
    asio::post(g.io, [&g] {
        g.CloseAll();
        g.io.stop();
    });
    g.work.reset();
    if (g.thread.joinable()) g.thread.join();
    g.running = false;
}

RequestGuard::Stats RequestGuard::GetStats() const {
    std::lock_guard<std::mutex> lock(impl_->statsMutex);
    return impl_->stats;
}

} // namespace heroserver
