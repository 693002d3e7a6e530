#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Routine.h"

namespace hero {

class HttpClient;

// Performs HTTP exchanges as routines stepped once per frame. Lives on a node named
// "NetworkHandler" that survives scene changes.
class NetworkHandler : public Behaviour {
public:
    using Delegate = std::function<void(const std::string& text, const std::vector<uint8_t>& bytes)>;

    static constexpr const char* NODE_NAME = "NetworkHandler";
    // Seconds of scaled game time before a transfer is given up (and at least as many seconds
    // of the real clock, so a headless run stepping game time faster than the clock does not
    // give up before the server has had the time to answer).
    static constexpr float TIMEOUT_SECONDS = 30.f;
    // The time-out in force (the `request-timeout` setting; TIMEOUT_SECONDS unless set).
    static float TimeoutSeconds();
    static void SetTimeoutSeconds(float seconds);
    static constexpr const char* CONTENT_TYPE = "application/x-www-form-urlencoded";

    // The live handler, found among the objects or created on a new persistent node.
    static NetworkHandler* self();

    // Receivers used by the two-argument ServerRequest; each transfer keeps the receivers it
    // was started with, so an answer always reaches the request that caused it.
    Delegate ResultDelegate;
    Delegate ErrorDelegate;

    // Starts DoCall with the current receivers.
    void ServerRequest(const std::string& url, std::string post);
    void ServerRequest(const std::string& url, std::string post, Delegate onResult, Delegate onError);

    // One POST, stepped once per frame. Ends exactly once: ResultDelegate with the answer, or
    // ErrorDelegate with the body of an HTTP error answer (else the transfer's error), or
    // with an empty text after TimeoutSeconds() of game time (the transfer is then cancelled).
    Routine DoCall(std::string url, std::string post, Delegate onResult, Delegate onError);

    // Why the transfer being reported failed; valid while its ErrorDelegate runs.
    const std::string& transferError() const { return transferError_; }

    // True while any transfer runs.
    bool isOnRequest() const;
    int requestsInFlight() const;

    // The HTTP client transfers go through (tests may swap it).
    void SetHttpClient(std::shared_ptr<HttpClient> client);
    // The real clock in seconds the time-out also waits for (default: the machine's monotonic
    // clock; tests that step time may tie it to the stepped clock). Empty restores the default.
    static void SetRealClock(std::function<double()> clock);
    // Larger answers fail (default 64 MiB).
    void SetMaxAnswerBytes(size_t bytes) { maxAnswerBytes_ = bytes; }

    NetworkHandler();
    ~NetworkHandler() override;

private:
    struct Shared {
        int inFlight = 0;
    };
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<HttpClient> client_;
    std::string transferError_;
    size_t maxAnswerBytes_ = 64u * 1024u * 1024u;
};

} // namespace hero
