/*
 * Carries out POST requests as coroutines that poll once per frame and report through the
 * receivers they were started with. ServerRequest starts DoCall, which counts itself in shared
 * state, waits for the answer or the time-out, and then calls one receiver. The count drops before
 * the receiver runs, so a receiver sees the handler without the finished transfer and can start
 * the next one.
 */
#include "protocol/NetworkHandler.h"

#include <chrono>
#include <cstdio>

#include <exception>

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/Time.h"
#include "platform/http/HttpClient.h"
#include "platform/log/Log.h"

namespace hero {
namespace {

// An exception from a receiver is logged and ends here, so DoCall still gets to clear
// transferError_ after the call.
void CallGuarded(const NetworkHandler::Delegate& fn, const std::string& text, const std::vector<uint8_t>& bytes) {
    if (!fn)
        return;
    try {
        fn(text, bytes);
    } catch (const std::exception& e) {
        Log::Error(std::string("NetworkHandler: a receiver failed: ") + e.what());
    } catch (...) {
        Log::Error("NetworkHandler: a receiver failed");
    }
}

} // namespace

// The count lives in its own shared object because a routine may be destroyed after the handler
// and still has to lower it.
NetworkHandler::NetworkHandler() : shared_(std::make_shared<Shared>()) {}

NetworkHandler::~NetworkHandler() = default;

NetworkHandler* NetworkHandler::self() {
    Engine& engine = Engine::Get();
    if (Node* node = engine.FindObject(NODE_NAME)) {
        // The node can exist without the component; it is then reused, which avoids a second node
        // of the same name.
        if (auto* handler = node->GetComponent<NetworkHandler>())
            return handler;
        return node->AddComponent<NetworkHandler>();
    }
    Node* node = Node::Create(NODE_NAME);
    Node::DontDestroyOnLoad(node);
    return node->AddComponent<NetworkHandler>();
}

void NetworkHandler::SetHttpClient(std::shared_ptr<HttpClient> client) { client_ = std::move(client); }

bool NetworkHandler::isOnRequest() const { return shared_->inFlight > 0; }

int NetworkHandler::requestsInFlight() const { return shared_->inFlight; }

void NetworkHandler::ServerRequest(const std::string& url, std::string post) {
    ServerRequest(url, std::move(post), ResultDelegate, ErrorDelegate);
}

void NetworkHandler::ServerRequest(const std::string& url, std::string post, Delegate onResult, Delegate onError) {
    // DoCall takes its arguments by value, so the routine owns copies that outlive this call.
    // `onError` is copied and not moved because the failure branch below still needs it.
    RoutineHandle started = StartRoutine(DoCall(url, std::move(post), onResult, onError));
    if (!started) {
        // The routine could not start (an inactive node): report instead of going silent.
        Log::Error("NetworkHandler: the transfer could not start");
        CallGuarded(onError, "the transfer could not start", {});
    }
}

namespace {

std::function<double()>& RealClock() {
    static std::function<double()> clock;
    return clock;
}

double RealSeconds() {
    if (RealClock()) return RealClock()();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

namespace {
std::string FormatSeconds(float seconds) {
    char buf[32];
    // "%g" drops trailing zeros: 30 is printed as "30" and 2.5 as "2.5".
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(seconds));
    return buf;
}

float& Timeout() {
    static float seconds = NetworkHandler::TIMEOUT_SECONDS;
    return seconds;
}
} // namespace

float NetworkHandler::TimeoutSeconds() { return Timeout(); }
// Zero, a negative number or NaN fails the comparison and brings back the default.
void NetworkHandler::SetTimeoutSeconds(float seconds) { Timeout() = seconds > 0.f ? seconds : TIMEOUT_SECONDS; }

void NetworkHandler::SetRealClock(std::function<double()> clock) { RealClock() = std::move(clock); }

Routine NetworkHandler::DoCall(std::string url, std::string post, Delegate onResult, Delegate onError) {
    // Counts this transfer in isOnRequest until it ends, however it ends (also when the routine
    // is stopped with its node); an abandoned transfer is cancelled.
    struct InFlight {
        std::shared_ptr<Shared> shared;
        std::shared_ptr<HttpRequest> request;
        // Makes End run once: the normal paths call it early, and the destructor's call then does
        // nothing.
        bool counted = true;
        void End() {
            if (counted) {
                counted = false;
                --shared->inFlight;
            }
        }
        ~InFlight() {
            if (counted && request && !request->IsDone()) {
                request->Cancel();
                Log::Warn("NetworkHandler: a transfer was abandoned with its handler");
            }
            End();
        }
    };
    std::shared_ptr<HttpClient> client = client_ ? client_ : HttpClient::Shared();
    ++shared_->inFlight;
    // Built before Post, so an exception there still lowers the count; `request` is null at that
    // point and nothing is cancelled.
    InFlight flight{shared_, nullptr};
    flight.request = client->Post(url, std::move(post), CONTENT_TYPE, maxAnswerBytes_);
    // A local server on a kept connection can answer before the first poll returns; the handlers
    // still run on a later frame, never inside the call that sent the request.
    co_await NextFrame{};

    float timer = 0.f;
    const double realStart = RealSeconds();
    // Read once per transfer: a later SetTimeoutSeconds affects new transfers and not this one.
    const float timeout = TimeoutSeconds();
    while (!flight.request->IsDone()) {
        // Both clocks must pass the limit. With 30 seconds, 40 of game time and 5 of real time
        // keep waiting, and so do 5 of game time and 40 of real time.
        if (timer > timeout && RealSeconds() - realStart > timeout) {
            flight.request->Cancel();
            // Ends the count here so the destructor does not also report the transfer as
            // abandoned.
            flight.End();
            transferError_ = "no answer within " + FormatSeconds(timeout) + " seconds";
            Log::Warn("Error: " + transferError_);
            CallGuarded(onError, std::string(), {});
            transferError_.clear();
            co_return;
        }
        timer += Time::deltaTime;
        co_await NextFrame{};
    }

    std::shared_ptr<HttpRequest> request = flight.request;
    flight.End();
    if (request->HasError()) {
        Log::Warn("Error: " + request->error());
        // The body of an HTTP error answer if one came back, else what went wrong (a cut-off
        // oversized answer is not passed on).
        const bool errorAnswer = request->status() >= 400 && !request->text().empty();
        // A 500 with the body "busy" passes on "busy"; a 500 with an empty body passes on the
        // transfer's error text. transferError_ holds the latter in both cases.
        const std::string& text = errorAnswer ? request->text() : request->error();
        transferError_ = request->error();
        CallGuarded(onError, text, request->bytes());
        transferError_.clear();
        co_return;
    }
    CallGuarded(onResult, request->text(), request->bytes());
}

} // namespace hero
