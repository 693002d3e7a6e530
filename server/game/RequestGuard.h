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
    int requestDeadlineMs = 5000;       // from accept to the last byte of the request
    int maxPerPeer = 8;                 // open connections from one address
    int maxConnections = 256;           // open connections in all
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxBodyBytes = 1 << 20;
};

// The game server's front door. It owns the public port (refusing one in use, never sharing it),
// caps connections per peer and in all, and reads each request whole within a deadline before
// handing it to the HTTP handlers behind it, so slow or idle peers never hold a handler thread.
// One request per connection: the answer ends with the connection.
class RequestGuard {
public:
    RequestGuard();
    ~RequestGuard();
    RequestGuard(const RequestGuard&) = delete;
    RequestGuard& operator=(const RequestGuard&) = delete;

    // Binds and serves on a thread of its own; false with the reason ("address already in use").
    bool Start(const RequestGuardOptions& options, std::string* error);
    int Port() const;
    void Stop();

    struct Stats {
        std::uint64_t refusedPeers = 0;   // over the per-peer or total cap
        std::uint64_t timedOut = 0;       // no whole request within the deadline
        std::uint64_t oversized = 0;      // a head or body over its limit
        std::uint64_t forwarded = 0;
    };
    Stats GetStats() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace heroserver
