#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace heroserver {

struct FrontDoorOptions {
    std::string host = "127.0.0.1";
    int port = 0;                       // 0 = a free port
    int requestDeadlineMs = 5000;       // from accept (or a later request's first byte) to its last byte
    int idleTimeoutMs = 5000;           // a kept connection with no new request is closed after this
    int writeTimeoutMs = 10000;         // a peer that does not take its answer is dropped
    int maxRequestsPerConnection = 100; // the answer to the last one closes the connection
    // Open connections from one address and in all. At either cap a new connection takes the
    // place of the one that has waited longest without a request being answered (idle, or still
    // sending); only when every one is being answered is the newcomer refused.
    int maxConnectionsPerPeer = 256;
    int maxConnections = 1024;
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxBodyBytes = 1 << 20;
    // Read, parse, write and run the handlers, each with an event loop of its own that holds a
    // share of the connections; a handler runs where its request was read (no hand-over on the
    // way), unless `mayHold` says it may be held for long. 0 = one per hardware thread, 2 to 16.
    int ioThreads = 0;
    int holdThreads = 16;    // run the handlers while `mayHold` is true (fault switches)
    // Also takes "GET /metrics" (to the handler with that target, who decides who may see it).
    bool metricsPage = false;
};

// One whole request as the handlers see it.
struct FrontDoorRequest {
    std::string target; // "/protocol.api", "/protocolTest.api" or "/metrics"
    std::string body;
    std::string peer;   // the remote address, as text
};

struct FrontDoorReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    // The head goes out and the body never completes: the connection closes with the exchange
    // unanswered (a client cannot take it for a dead kept connection and quietly send again).
    bool drop = false;
};

// The game server's HTTP front door on Boost.Beast: every request is read whole within its
// deadline before a handler sees it, so slow, idle or half-sent requests never hold a thread.
// Connections are kept alive and answered in order.
class FrontDoor {
public:
    using Handler = std::function<FrontDoorReply(const FrontDoorRequest&)>;
    // True while a handler may hold its request for long (a fault that delays the answer): then
    // handlers run on threads of their own, so the I/O threads keep reading and answering.
    using MayHold = std::function<bool()>;

    FrontDoor();
    ~FrontDoor();
    FrontDoor(const FrontDoor&) = delete;
    FrontDoor& operator=(const FrontDoor&) = delete;

    // Binds and serves; false with the reason ("address already in use").
    bool Start(const FrontDoorOptions& options, Handler handler, MayHold mayHold, std::string* error);
    int Port() const;
    // Closes every connection, idle or not, and joins every thread. The handler must not be
    // blocked by then (the caller releases held faults first).
    void Stop();

    struct Stats {
        std::uint64_t answered = 0;
        std::uint64_t refusedHeads = 0;   // malformed, no length, over a limit: a 4xx at once
        std::uint64_t timedOut = 0;       // no whole request within the deadline (408)
        std::uint64_t idleClosed = 0;     // kept connections closed for want of a next request
        std::uint64_t displaced = 0;      // waiting connections closed to make room at a cap
        std::uint64_t refusedConnections = 0; // at a cap with every connection being answered
        std::uint64_t acceptFailures = 0;
        int open = 0;
    };
    Stats GetStats() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace heroserver
