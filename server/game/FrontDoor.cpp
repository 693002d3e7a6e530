// The only file that sees Boost.Beast: it is header-heavy, and nothing else needs it.
#include "server/game/FrontDoor.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/log/Log.h"

namespace heroserver {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using error_code = boost::system::error_code;

constexpr std::size_t READ_CHUNK = 16 * 1024;
// A refused peer may still be sending its body; reading it away for a moment lets it see the
// answer instead of a reset.
constexpr std::size_t MAX_DRAIN_BYTES = 4 << 20;
// Bounds the whole drain, not each read, because Drain does not renew the wait.
constexpr int DRAIN_MS = 1000;
constexpr int REFUSAL_WRITE_MS = 2000;
constexpr int MAX_ACCEPT_BACKOFF_MS = 1000;
// A wait is noticed at the next sweep, so a time limit can run over by about this much.
constexpr int SWEEP_MS = 50;

// A peer without TCP_NODELAY holds the rest of its request until the head is acknowledged; a
// delayed acknowledgement would add 40 ms to its round trip.
void QuickAck(tcp::socket& sock) {
#ifdef TCP_QUICKACK
    // Linux does not keep this option set for the life of the socket, so it is set again after
    // each read of the head. A failure costs only delay, hence the ignored result.
    const int one = 1;
    ::setsockopt(sock.native_handle(), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
#else
    (void)sock;
#endif
}

// A plain integer on the steady clock, so that times can be kept in atomics and compared across
// threads.
std::int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// Heads Beast would read past, or merge, that a strict reader must refuse: a line ended by a bare
// LF, and a folded (continued) header line.
bool StrictLineEnds(std::string_view head) {
    // Also works on a head that is still arriving. "A: b\r\n" passes, since the byte after the
    // line feed is not known yet; once a space follows, the next call refuses it as a folded line.
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] != '\n') continue;
        if (i == 0 || head[i - 1] != '\r') return false;
        if (i + 1 < head.size() && (head[i + 1] == ' ' || head[i + 1] == '\t')) return false;
    }
    return true;
}

} // namespace

struct FrontDoorConn;

// The acceptor and the sweep run on io, connections on the loops in ios, and handlers that may
// block on pool. What these threads share is the registry under registryMutex, the atomic counters
// and the stopping flag.
struct FrontDoor::Impl {
    FrontDoorOptions opt;
    Handler handler;
    MayHold mayHold;
    net::io_context io; // the acceptor and the sweep
    // One per I/O thread: each connection lives on one of them, so threads share no scheduler.
    std::vector<std::unique_ptr<net::io_context>> ios;
    // Keep each loop's run() from returning while the loop has no connection.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> ioWork;
    // Touched only by Accept, whose calls follow one another, so it needs no lock.
    std::size_t nextIo = 0;
    std::optional<tcp::acceptor> acceptor;
    std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
    std::vector<std::thread> threads;
    std::optional<net::thread_pool> pool;
    std::optional<net::steady_timer> backoff;
    std::optional<net::steady_timer> sweep;
    int backoffMs = 0;
    int port = 0;
    bool running = false;
    std::atomic<bool> stopping{false};

    mutable std::mutex registryMutex;
    // Owns the open connections, by remote address. The lists and the open count change together
    // under registryMutex.
    std::unordered_map<std::string, std::vector<std::shared_ptr<FrontDoorConn>>> peers;
    int open = 0;

    struct Counters {
        std::atomic<std::uint64_t> answered{0}, refusedHeads{0}, timedOut{0}, idleClosed{0}, displaced{0},
            refusedConnections{0}, acceptFailures{0};
    } counters;

    void Accept();
    void PauseAccepting(const std::string& why);
    void Sweep();
    bool Register(const std::shared_ptr<FrontDoorConn>& c);
    void Unregister(FrontDoorConn* c);
};

// One connection, from Begin through ReadHead, ReadBody, Dispatch and Answer, then back to
// ReadHead for a next request or on to LingerAndClose. Each asynchronous step captures a shared
// pointer to the connection, so it outlives its removal from the registry until the last handler
// has run.
struct FrontDoorConn : std::enable_shared_from_this<FrontDoorConn> {
    enum class Wait { Deadline, Idle, Write, Drain };

    FrontDoorConn(FrontDoor::Impl& door_, tcp::socket sock_, std::string peer_)
        : door(door_), sock(std::move(sock_)), peer(std::move(peer_)) {}

    FrontDoor::Impl& door;
    tcp::socket sock;
    const std::string peer;
    // Lasts across requests: bytes read beyond one request stay here and become the start of the
    // next.
    beast::flat_buffer buf;
    std::optional<http::request_parser<http::string_body>> parser;
    // A member because the asynchronous write needs the message to stay in place until it
    // completes.
    http::response<http::string_body> res;
    std::array<char, 4096> drainBuf{};
    std::size_t drained = 0;

    // Read by the registry from other threads: a connection being answered is never displaced;
    // among the others one that was never answered goes before a player's kept one, and then
    // the one that has waited longest. (A flood at the cap turns every connection over within
    // tens of milliseconds; a kept one between two requests must not be the oldest then.)
    std::atomic<bool> busy{false};
    std::atomic<bool> answeredOnce{false};
    std::atomic<std::int64_t> waitingSince{NowNs()};
    // Cleared by whoever takes the connection out of the registry, so that the open count drops
    // once per connection.
    std::atomic<bool> registered{true};
    // When the current wait runs out; the door's sweep looks at it (no timer per request).
    std::atomic<std::int64_t> dueNs{INT64_MAX};

    // Only on the connection's strand.
    bool closed = false;
    bool refusing = false;
    bool keptWait = false; // waiting for the first byte of a next request
    bool keepAlive = true;
    Wait wait = Wait::Deadline;
    int served = 0;

    void Begin() {
        // Stop sets the flag before it lists the connections, so one registered too late for that
        // list closes itself here.
        if (door.stopping) return Close();
        Arm(door.opt.requestDeadlineMs, Wait::Deadline);
        ReadHead();
    }

    void Arm(int ms, Wait what) {
        wait = what;
        // Widened to 64 bits before multiplying: as a 32-bit int the product would overflow above
        // 2147 ms.
        dueNs = NowNs() + std::int64_t{ms} * 1000000;
    }

    void Disarm() {
        dueNs = INT64_MAX;
    }

    // On the strand, from the sweep; the wait may have been renewed since the sweep saw it.
    void Expire() {
        if (closed || NowNs() < dueNs) return;
        Disarm();
        switch (wait) {
        // No next request has begun, so there is nothing to answer and the connection just closes.
        case Wait::Idle:
            ++door.counters.idleClosed;
            Close();
            break;
        case Wait::Deadline:
            ++door.counters.timedOut;
            Refuse(http::status::request_timeout, "bad request: the request did not arrive in time");
            break;
        // An answer has already been started or sent here, so a refusal can no longer be written.
        case Wait::Write:
        case Wait::Drain: Close(); break;
        }
    }

    // Runs again after each partial read and after each kept answer. It looks at the buffered
    // bytes before reading, so a request that arrived together with the previous one is served
    // without waiting for the socket.
    void ReadHead() {
        if (closed || refusing) return;
        // Points into buf, whose prepare and consume may invalidate it; the view must not be used
        // after either call.
        const std::string_view have(static_cast<const char*>(buf.data().data()), buf.size());
        if (!have.empty() && keptWait) {
            // A next request has begun: from here it has the deadline to arrive whole.
            keptWait = false;
            waitingSince = NowNs();
            Arm(door.opt.requestDeadlineMs, Wait::Deadline);
        }
        const std::size_t end = have.find("\r\n\r\n");
        if (end == std::string_view::npos) {
            // A bad line end is refused as soon as it shows, without waiting for the end of the
            // head.
            if (!StrictLineEnds(have)) return Refuse(http::status::bad_request, "bad request: the request head cannot be read");
            if (have.size() > door.opt.maxHeaderBytes)
                return Refuse(http::status::request_header_fields_too_large, "bad request: the request head is too large");
            sock.async_read_some(buf.prepare(READ_CHUNK), [self = shared_from_this()](const error_code& ec, std::size_t n) {
                if (self->closed || self->refusing) return;
                if (ec) return self->Close();
                QuickAck(self->sock);
                self->buf.commit(n);
                self->ReadHead();
            });
            return;
        }
        const std::string_view head = have.substr(0, end + 4);
        // A head that arrives complete in one read has not passed the size check above, so it is
        // checked here as well.
        if (head.size() > door.opt.maxHeaderBytes)
            return Refuse(http::status::request_header_fields_too_large, "bad request: the request head is too large");
        if (!StrictLineEnds(head)) return Refuse(http::status::bad_request, "bad request: the request head cannot be read");

        parser.emplace();
        // Slightly above the limit already enforced, so that an oversized head gets its own status
        // from the checks above and not the general parse error.
        parser->header_limit(static_cast<std::uint32_t>(door.opt.maxHeaderBytes + 4));
        parser->body_limit(door.opt.maxBodyBytes);
        error_code ec;
        // Gives the parser the head alone; body bytes stay in buf for ReadBody. A Content-Length
        // above the body limit already fails here, before the body is read, while a chunked body
        // can only exceed the limit later.
        const std::size_t used = parser->put(net::buffer(head.data(), head.size()), ec);
        if (ec == http::error::body_limit) return Refuse(http::status::bad_request, "bad request: the body is too large");
        if (ec || used != head.size() || !parser->is_header_done())
            return Refuse(http::status::bad_request, "bad request: the request head cannot be read");
        buf.consume(used);

        const auto& req = parser->get();
        // Two lengths (in two fields, or a list in one) may be read two ways by two readers.
        const auto lengths = req.count(http::field::content_length);
        if (lengths > 1 || (lengths == 1 && req[http::field::content_length].find(',') != beast::string_view::npos))
            return Refuse(http::status::bad_request, "bad request: the request has more than one length");
        // Must come before the method check, which would refuse a GET.
        if (IsMetricsPage(req)) return Dispatch();
        if (req.method() != http::verb::post) return Refuse(http::status::method_not_allowed, "bad request: only POST is answered");
        if (req.target() != "/protocol.api" && req.target() != "/protocolTest.api")
            return Refuse(http::status::not_found, "bad request: no such endpoint");
        if (!parser->chunked() && !parser->content_length())
            return Refuse(http::status::length_required, "bad request: the request has no Content-Length");
        // Such a client may hold back its body until it sees the interim answer. With
        // Content-Length: 0 the parser is already done and none is sent. The text is static
        // because the write needs it after this function has returned.
        if (beast::iequals(req[http::field::expect], "100-continue") && !parser->is_done()) {
            static const std::string CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";
            net::async_write(sock, net::buffer(CONTINUE), [self = shared_from_this()](const error_code& ec2, std::size_t) {
                if (self->closed || self->refusing) return;
                if (ec2) return self->Close();
                self->ReadBody();
            });
            return;
        }
        ReadBody();
    }

    // The operator's page: a GET without a body, answered like a request.
    bool IsMetricsPage(const http::request<http::string_body>& req) const {
        return door.opt.metricsPage && req.method() == http::verb::get && req.target() == "/metrics" && !parser->chunked() &&
               (!parser->content_length() || *parser->content_length() == 0);
    }

    void ReadBody() {
        if (parser->is_done()) return Dispatch();
        // Uses up what buf already holds before reading from the socket. The request deadline is
        // not renewed, so head and body share one time limit.
        http::async_read(sock, buf, *parser, [self = shared_from_this()](const error_code& ec, std::size_t) {
            if (self->closed || self->refusing) return;
            if (ec == http::error::body_limit)
                return self->Refuse(http::status::bad_request, "bad request: the body is too large");
            if (ec == http::error::end_of_stream || ec == net::error::eof || ec == net::error::connection_reset) return self->Close();
            if (ec) return self->Refuse(http::status::bad_request, "bad request: the body cannot be read");
            self->Dispatch();
        });
    }

    void Dispatch() {
        // From here until the answer is written no time limit covers the handler, and busy keeps
        // Register from choosing this connection to make room.
        Disarm();
        busy = true;
        auto& req = parser->get();
        // The request that reaches the limit is still answered, but its answer closes the
        // connection: with a limit of 3, the third request gives 3 < 3, which is false. This has
        // to be read before the parser is reset.
        keepAlive = req.keep_alive() && ++served < door.opt.maxRequestsPerConnection && !door.stopping;
        FrontDoorRequest request{std::string(req.target()), std::move(req.body()), peer};
        // Destroys the message that req refers to, so the target was copied and the body moved out
        // first.
        parser.reset();
        // Without a possible hold the handler runs right here, and the other connections of this
        // loop wait for it. Otherwise it runs on the pool and only the finished reply comes back
        // to the strand, because the socket and the plain members belong there.
        if (!door.mayHold || !door.mayHold()) return Answer(Run(request));
        net::post(*door.pool, [self = shared_from_this(), request = std::move(request)]() mutable {
            FrontDoorReply reply = self->Run(request);
            net::post(self->sock.get_executor(), [self, reply = std::move(reply)]() mutable { self->Answer(std::move(reply)); });
        });
    }

    FrontDoorReply Run(const FrontDoorRequest& request) {
        // An exception that escaped would leave the connection without an answer and without a
        // time limit. It becomes a 500 reply instead, and the connection may be kept.
        try {
            return door.handler(request);
        } catch (const std::exception& e) {
            hero::Log::Error(std::string("server: request handler failed: ") + e.what());
            return FrontDoorReply{500, "", "text/plain", false};
        }
    }

    void Answer(FrontDoorReply reply) {
        // The connection may have closed while the handler ran on the pool; the reply is then
        // discarded.
        if (closed) return;
        // Sends a head that promises a chunked body and closes without a single chunk, so the
        // client sees an answer cut off in the middle.
        if (reply.drop) {
            static const std::string CUT = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
            Arm(REFUSAL_WRITE_MS, Wait::Write);
            net::async_write(sock, net::buffer(CUT), [self = shared_from_this()](const error_code&, std::size_t) { self->Close(); });
            return;
        }
        res = {};
        res.version(11);
        res.result(static_cast<unsigned>(reply.status));
        res.set(http::field::content_type, reply.contentType);
        // Checks stopping again, since it may have been set while the handler ran.
        res.keep_alive(keepAlive && !door.stopping);
        res.body() = std::move(reply.body);
        res.prepare_payload();
        Arm(door.opt.writeTimeoutMs, Wait::Write);
        http::async_write(sock, res, [self = shared_from_this()](const error_code& ec, std::size_t) {
            if (self->closed) return;
            if (ec) return self->Close();
            ++self->door.counters.answered;
            self->answeredOnce = true;
            if (!self->res.keep_alive()) return self->LingerAndClose();
            // The connection may be displaced again from here. Its wait counts from this answer,
            // and keptWait makes ReadHead switch from the idle limit to the request deadline at
            // the next byte.
            self->busy = false;
            self->waitingSince = NowNs();
            self->keptWait = true;
            self->Arm(self->door.opt.idleTimeoutMs, Wait::Idle);
            self->ReadHead();
        });
    }

    // A refusal: the reason, then the connection closes; nothing of the request reaches a handler.
    void Refuse(http::status status, const char* text) {
        if (closed || refusing) return;
        // Set before the cancel: the handler of the cancelled read sees it and returns, where it
        // would otherwise close the connection before the refusal is written.
        refusing = true;
        busy = false;
        // A time-out was already counted by Expire as timedOut.
        if (status != http::status::request_timeout) ++door.counters.refusedHeads;
        error_code ignored;
        sock.cancel(ignored);
        res = {};
        res.version(11);
        res.result(status);
        res.set(http::field::content_type, "text/plain");
        if (status == http::status::method_not_allowed) res.set(http::field::allow, "POST");
        res.keep_alive(false);
        res.body() = text;
        res.prepare_payload();
        Arm(REFUSAL_WRITE_MS, Wait::Write);
        http::async_write(sock, res, [self = shared_from_this()](const error_code& ec, std::size_t) {
            if (self->closed) return;
            if (ec) return self->Close();
            self->LingerAndClose();
        });
    }

    void LingerAndClose() {
        error_code ignored;
        // Ends only the sending side, so the peer sees the end of the answer while its remaining
        // bytes are still read.
        sock.shutdown(tcp::socket::shutdown_send, ignored);
        refusing = true;
        Arm(DRAIN_MS, Wait::Drain);
        Drain();
    }

    void Drain() {
        // The bytes are thrown away. The loop ends when the peer closes, on an error, above
        // MAX_DRAIN_BYTES, or when the wait set by LingerAndClose runs out.
        sock.async_read_some(net::buffer(drainBuf), [self = shared_from_this()](const error_code& ec, std::size_t n) {
            if (self->closed) return;
            self->drained += n;
            if (ec || self->drained > MAX_DRAIN_BYTES) return self->Close();
            self->Drain();
        });
    }

    // Can be reached from the connection's own handlers, the sweep, a displacement and Stop; only
    // the first call acts. Closing the socket aborts pending operations, whose handlers then see
    // closed and return.
    void Close() {
        if (closed) return;
        closed = true;
        busy = false;
        Disarm();
        error_code ignored;
        sock.shutdown(tcp::socket::shutdown_both, ignored);
        sock.close(ignored);
        // Drops the registry's pointer to this object; the handler that is running still holds its
        // own.
        door.Unregister(this);
    }
};

// Adds a connection, displacing one that is not busy when a cap is reached. It returns false when
// all candidates are busy, and the caller then has to close the newcomer itself.
bool FrontDoor::Impl::Register(const std::shared_ptr<FrontDoorConn>& c) {
    std::shared_ptr<FrontDoorConn> victim;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        auto& mine = peers[c->peer];
        const bool peerFull = static_cast<int>(mine.size()) >= opt.maxConnectionsPerPeer;
        const bool allFull = open >= opt.maxConnections;
        if (peerFull || allFull) {
            auto consider = [&](const std::vector<std::shared_ptr<FrontDoorConn>>& list) {
                for (const auto& other : list) {
                    if (other->busy) continue;
                    if (!victim) {
                        victim = other;
                        continue;
                    }
                    const bool kept = other->answeredOnce, victimKept = victim->answeredOnce;
                    // A connection that was never answered goes before an answered one, whatever
                    // their ages; between equals the earlier waitingSince goes. An unanswered one
                    // waiting since 50 is thus chosen over a kept one waiting since 10.
                    if (kept != victimKept ? !kept : other->waitingSince < victim->waitingSince) victim = other;
                }
            };
            // At its own cap an address gives up one of its own connections and other addresses
            // are untouched. Only when the total alone is full are all of them considered.
            if (peerFull) {
                consider(mine);
            } else {
                for (const auto& [address, list] : peers) consider(list);
            }
            if (!victim) {
                // The lookup above created an empty list for a new address; it is removed so that
                // refused addresses leave no entry behind.
                if (mine.empty()) peers.erase(c->peer);
                ++counters.refusedConnections;
                return false;
            }
            auto& theirs = peers[victim->peer];
            std::erase(theirs, victim);
            // The victim leaves the count now, under the lock. Its later Close calls Unregister,
            // which finds the flag cleared and does not subtract again.
            victim->registered = false;
            --open;
            // The newcomer's own list is kept even when empty, since it is about to be used.
            if (theirs.empty() && victim->peer != c->peer) peers.erase(victim->peer);
        }
        peers[c->peer].push_back(c);
        ++open;
    }
    if (victim) {
        ++counters.displaced;
        // Close touches members that belong to the victim's strand, so it is posted there, after
        // the registry lock has been released.
        net::post(victim->sock.get_executor(), [victim] { victim->Close(); });
    }
    return true;
}

void FrontDoor::Impl::Unregister(FrontDoorConn* c) {
    std::lock_guard<std::mutex> lock(registryMutex);
    // The exchange lets one caller through; a connection already displaced or refused stops here.
    if (!c->registered.exchange(false)) return;
    auto it = peers.find(c->peer);
    if (it == peers.end()) return;
    std::erase_if(it->second, [c](const std::shared_ptr<FrontDoorConn>& p) { return p.get() == c; });
    if (it->second.empty()) peers.erase(it);
    --open;
}

// Every 50 ms: connections whose wait ran out (deadline, idle, a write or a linger) are told so
// on their own strand.
void FrontDoor::Impl::Sweep() {
    sweep->expires_after(std::chrono::milliseconds(SWEEP_MS));
    sweep->async_wait([this](const error_code& ec) {
        if (ec || stopping) return;
        const std::int64_t now = NowNs();
        // Collected under the lock and posted after it. The shared pointers keep the connections
        // alive until Expire has run, even if they are unregistered meanwhile.
        std::vector<std::shared_ptr<FrontDoorConn>> due;
        {
            std::lock_guard<std::mutex> lock(registryMutex);
            for (const auto& [address, list] : peers)
                for (const auto& c : list)
                    if (c->dueNs <= now) due.push_back(c);
        }
        for (auto& c : due)
            net::post(c->sock.get_executor(), [c] { c->Expire(); });
        Sweep();
    });
}

void FrontDoor::Impl::Accept() {
    // Takes the loops in turn: with three of them, 0, 1, 2 and then 0 again.
    net::io_context& home = *ios[nextIo++ % ios.size()];
    try {
        // The new socket gets a strand of its own on the chosen loop, while this handler runs on
        // the acceptor's strand. That is why Begin is posted and not called.
        acceptor->async_accept(net::make_strand(home), [this](const error_code& ec, tcp::socket sock) {
            if (stopping || !acceptor->is_open()) return;
            if (ec) return PauseAccepting(ec.message());
            backoffMs = 0;
            error_code peerEc;
            const tcp::endpoint remote = sock.remote_endpoint(peerEc);
            // The peer may be gone already and have no address. The socket then closes as it goes
            // out of scope, and accepting continues.
            if (!peerEc) {
                error_code ignored;
                sock.set_option(tcp::no_delay(true), ignored);
                auto c = std::make_shared<FrontDoorConn>(*this, std::move(sock), remote.address().to_string());
                if (Register(c)) {
                    net::post(c->sock.get_executor(), [c] { c->Begin(); });
                } else {
                    error_code ignored2;
                    // It was not entered in the registry and no operation has started on it, so it
                    // can be closed directly here.
                    c->registered = false;
                    c->sock.close(ignored2);
                }
            }
            Accept();
        });
    } catch (const std::exception& e) {
        PauseAccepting(e.what());
    }
}

// Out of descriptors, most likely: trying again at once would spin a core, and the closes that
// free them come from the connections' own time-outs.
void FrontDoor::Impl::PauseAccepting(const std::string& why) {
    // Logs the first failure and then one in a thousand, so a long shortage does not fill the log.
    if (++counters.acceptFailures == 1 || counters.acceptFailures % 1000 == 0)
        hero::Log::Warn("server: accepting a connection failed (" + why + "); waiting before the next");
    // Doubles from 10 ms: 10, 20, 40 and so on to 640, then stays at 1000. A successful accept
    // sets it back to 0.
    backoffMs = std::min(std::max(backoffMs * 2, 10), MAX_ACCEPT_BACKOFF_MS);
    backoff->expires_after(std::chrono::milliseconds(backoffMs));
    backoff->async_wait([this](const error_code& waitEc) {
        if (!waitEc && !stopping) Accept();
    });
}

FrontDoor::FrontDoor() : impl_(std::make_unique<Impl>()) {}

FrontDoor::~FrontDoor() { Stop(); }

bool FrontDoor::Start(const FrontDoorOptions& options, Handler handler, MayHold mayHold, std::string* error) {
    if (impl_->running) {
        if (error) *error = "the front door is already open";
        return false;
    }
    // A fresh Impl for each start: after a Stop the old one keeps its stopping flag and its
    // finished loops.
    impl_ = std::make_unique<Impl>();
    Impl& d = *impl_;
    d.opt = options;
    d.handler = std::move(handler);
    d.mayHold = std::move(mayHold);
    error_code ec;
    // Takes a numeric address only; a host name is not looked up and ends in the error below.
    const net::ip::address address = net::ip::make_address(options.host, ec);
    if (ec) {
        if (error) *error = "cannot listen on " + options.host + ": not an address";
        return false;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
    d.acceptor.emplace(net::make_strand(d.io));
    // Reads ec by reference, so it reports the error of the call that has just failed.
    auto fail = [&](const char* what) {
        const std::string why = ec == net::error::address_in_use ? std::string("address already in use") : ec.message();
        if (error) *error = "cannot " + std::string(what) + " " + options.host + ":" + std::to_string(options.port) + ": " + why;
        d.acceptor.reset();
        return false;
    };
    if (d.acceptor->open(endpoint.protocol(), ec)) return fail("open a socket for");
    // Lets a restart bind over its own closed connections; on Linux it never lets two servers
    // listen on one port (that would take SO_REUSEPORT), so a port in use is still refused.
    d.acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (d.acceptor->bind(endpoint, ec)) return fail("listen on");
    if (d.acceptor->listen(net::socket_base::max_listen_connections, ec)) return fail("listen on");
    // Asks the socket for the port, since with port 0 the system has chosen one.
    d.port = d.acceptor->local_endpoint(ec).port();
    // Shares the acceptor's strand, so a retry after a pause cannot overlap with Stop closing the
    // acceptor.
    d.backoff.emplace(d.acceptor->get_executor());
    d.sweep.emplace(net::make_strand(d.io));
    d.pool.emplace(static_cast<std::size_t>(std::max(1, options.holdThreads)));
    d.work.emplace(net::make_work_guard(d.io));
    int ioThreads = options.ioThreads;
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 2,
    // and 64 cores into 16.
    if (ioThreads <= 0) ioThreads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 16);
    try {
        for (int i = 0; i < ioThreads; ++i) {
            d.ios.push_back(std::make_unique<net::io_context>(1));
            d.ioWork.push_back(net::make_work_guard(*d.ios.back()));
            // Sets up the loop's poller now: made on a first connection, it could find no
            // descriptor left and fail there.
            tcp::socket warm(*d.ios.back());
        }
    } catch (const std::exception& e) {
        if (error) *error = std::string("cannot start the game server's I/O threads: ") + e.what();
        d.ioWork.clear();
        d.ios.clear();
        d.work.reset();
        d.pool->join();
        d.acceptor.reset();
        return false;
    }
    // Both are started before any thread runs the loops, so their first steps need no strand.
    d.Accept();
    d.Sweep();
    auto run = [](net::io_context& io) {
        for (;;) {
            try {
                // An exception from a handler leaves run(), and would end the process if it left
                // the thread. The loop can be entered again without a restart; a normal return
                // means its work has run out.
                io.run();
                return;
            } catch (const std::exception& e) {
                hero::Log::Error(std::string("server: front door: ") + e.what());
            }
        }
    };
    d.threads.emplace_back([&d, run] { run(d.io); });
    for (auto& io : d.ios) d.threads.emplace_back([&io = *io, run] { run(io); });
    d.running = true;
    return true;
}

int FrontDoor::Port() const { return impl_->running ? impl_->port : 0; }

// Waits for the pool and for all threads, so it must not be called from a request handler or from
// one of the loops. The flag comes first, so that no new accept, sweep or connection starts behind
// it.
void FrontDoor::Stop() {
    Impl& d = *impl_;
    if (!d.running) return;
    d.stopping = true;
    // The acceptor and its timer are not made for use from two threads at once, so they are closed
    // on their own strand.
    net::post(d.acceptor->get_executor(), [&d] {
        error_code ignored;
        d.acceptor->close(ignored);
        d.backoff->cancel();
    });
    net::post(d.sweep->get_executor(), [&d] { d.sweep->cancel(); });
    std::vector<std::shared_ptr<FrontDoorConn>> all;
    {
        std::lock_guard<std::mutex> lock(d.registryMutex);
        for (const auto& [address, list] : d.peers) all.insert(all.end(), list.begin(), list.end());
    }
    for (const auto& c : all) net::post(c->sock.get_executor(), [c] { c->Close(); });
    all.clear();
    // Handlers still running post their answers to closed connections; they are dropped.
    d.pool->join();
    d.work.reset();
    d.ioWork.clear();
    for (auto& t : d.threads) t.join();
    d.threads.clear();
    d.running = false;
}

FrontDoor::Stats FrontDoor::GetStats() const {
    const Impl& d = *impl_;
    Stats s;
    // The counters are read one after another without a lock, so they need not belong to one
    // instant. They keep their values after Stop, until the next Start replaces the Impl.
    s.answered = d.counters.answered;
    s.refusedHeads = d.counters.refusedHeads;
    s.timedOut = d.counters.timedOut;
    s.idleClosed = d.counters.idleClosed;
    s.displaced = d.counters.displaced;
    s.refusedConnections = d.counters.refusedConnections;
    s.acceptFailures = d.counters.acceptFailures;
    std::lock_guard<std::mutex> lock(d.registryMutex);
    s.open = d.open;
    return s;
}

} // namespace heroserver
