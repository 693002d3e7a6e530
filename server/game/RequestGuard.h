#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace heroserver {

struct RequestGuardOptions {
    std::string host = "127.0.0.1";
    int port = 0;                       // 0 = a free port
    std::string backendHost = "127.0.0.1";
    int backendPort = 0;                // where whole requests are handed on
    int requestDeadlineMs = 5000;       // from accept (or the first byte of a later request) to its last byte
    int idleTimeoutMs = 5000;           // a kept connection with no new request is closed after this
    int maxRequestsPerConnection = 100; // the answer to the last one closes the connection
    int maxPerPeer = 8;                 // open connections from one address
    int maxConnections = 256;           // open connections in all
    // Kept connections to the handlers behind; each holds one handler thread, so the handlers
    // need at least this many. Requests past it wait in line for one.
    int maxBackendConnections = 16;
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxBodyBytes = 1 << 20;
};

// The game server's front door. It owns the public port (refusing one in use, never sharing it),
// caps connections per peer and in all, and reads each request whole within a deadline before
// handing it to the HTTP handlers behind it, so slow or idle peers never hold a handler thread.
// Connections are kept alive (answered in order, closed when idle, after a number of requests, or
// at Stop); the handlers are reached over a few kept loopback connections.
class RequestGuard {
public:
    RequestGuard();
    ~RequestGuard();
    RequestGuard(const RequestGuard&) = delete;
    RequestGuard& operator=(const RequestGuard&) = delete;

    // Binds and serves on a thread of its own; false with the reason ("address already in use").
    bool Start(const RequestGuardOptions& options, std::string* error);
    int Port() const;
    // Closes every connection, idle or not, and joins the thread.
    void Stop();

    struct Stats {
        std::uint64_t refusedPeers = 0;   // over the per-peer or total cap
        std::uint64_t timedOut = 0;       // no whole request within the deadline
        std::uint64_t oversized = 0;      // a head or body over its limit
        std::uint64_t forwarded = 0;
        std::uint64_t idleClosed = 0;     // kept connections closed for want of a next request
        std::uint64_t backendConnects = 0;
    };
    Stats GetStats() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace heroserver
