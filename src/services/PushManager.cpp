/*
 * Simulates a push service and a platform sign-in, with settings deciding how each one answers.
 * init starts the push side and unlocks sign-in; until then loginGameServices returns without
 * calling a handler. Answers arrive later through ServiceClock, and each delayed callback first
 * checks a weak pointer to life_, because the instance may have been destroyed by ResetInstance in
 * the meantime.
 */
#include "services/PushManager.h"

#include <cstdio>
#include <memory>

#include "platform/engine/Random.h"
#include "platform/log/Log.h"
#include "platform/process/ProcessState.h"
#include "services/ServiceClock.h"
#include "services/ServiceSettings.h"

namespace hero {

namespace {
// A function-local static is built on first use, so the slot does not depend on the order in which
// static objects are initialized.
std::unique_ptr<PushManager>& Slot() {
    static std::unique_ptr<PushManager> s;
    return s;
}
constexpr float ANSWER_SECONDS = 0.3f;
} // namespace

PushManager& PushManager::getInstance() {
    if (!Slot())
        Slot().reset(new PushManager());
    return *Slot();
}

void PushManager::ResetInstance() { Slot().reset(); }

void PushManager::init() {
    pushAvailable = false;
    // life_ is destroyed with the manager, so an expired pointer tells the callback that its
    // captured this is no longer valid.
    std::weak_ptr<int> life = life_;
    // The dependency check answers asynchronously.
    std::string status = ServiceSettings::Get(ServiceSettings::PUSH_STATUS, "available");
    ServiceClock::After(0.f, [this, life, status] {
        if (life.expired())
            return;
        if (status != "available") {
            Log::Error("Could not resolve all push dependencies: " + status);
            return;
        }
        pushAvailable = true;
        // The stand-in issues a token at once; a phone build hears of it from the service.
        char token[24];
        // Two blocks of eight hex digits make 16 characters plus the terminator, which fits the
        // 24-byte buffer.
        std::snprintf(token, sizeof token, "%08x%08x", static_cast<unsigned>(Random::Range(0, 1 << 30)),
                      static_cast<unsigned>(Random::Range(0, 1 << 30)));
        OnTokenReceived("stand-in-push", token);
        std::string text = ServiceSettings::Get(ServiceSettings::PUSH_MESSAGE);
        if (!text.empty()) {
            PushMessage m;
            m.from = "stand-in-push";
            m.hasNotification = true;
            m.notification = {"알림", text};
            OnMessageReceived("stand-in-push", m);
        }
    });

    // Set outside the callback, so sign-in is open even when the push service turns out to be
    // unavailable.
    isSignedIn = false;
    isCanSignIn = true;
    if (GAME_SERVICES_DEBUG_LOG)
        Log::Debug("Game services: activated with the default configuration");
}

void PushManager::OnTokenReceived(const std::string&, const std::string&) {
    Log::Info("Received Registration Token: ");
}

void PushManager::OnMessageReceived(const std::string& sender, const PushMessage& message) {
    Log::Info("Received a new message from: " + sender);
    if (message.hasNotification) {
        Log::Info("title: " + message.notification.title);
        Log::Info("body: " + message.notification.body);
    }
    if (!message.from.empty())
        Log::Info("from: " + message.from);
    if (!message.data.empty()) {
        Log::Info("data:");
        for (const auto& [k, v] : message.data)
            Log::Info("  " + k + ": " + v);
    }
}

// Stores the handlers before looking at the state, so a call made while an attempt is running
// takes over its answer: the latest handlers are called, not the earlier ones.
void PushManager::loginGameServices(std::function<void()> onSuccess, std::function<void(const std::string&)> onFailed) {
    if (!isCanSignIn)
        return;
    onSuccess_ = std::move(onSuccess);
    onFailed_ = std::move(onFailed);
    if (authenticated_ || authenticating_)
        return;
    std::string account = ServiceSettings::Get(ServiceSettings::SIGNIN_ACCOUNT);
    // Without an explicit outcome setting, the presence of an account decides between success and
    // failure.
    StandInOutcome outcome = ServiceSettings::Outcome(ServiceSettings::SIGNIN_OUTCOME,
                                                      account.empty() ? StandInOutcome::Failure : StandInOutcome::Success);
    if (outcome == StandInOutcome::Success && account.empty())
        outcome = StandInOutcome::Failure; // no platform account to sign in with
    // Returns before authenticating_ is set, so a request left unanswered does not block a later
    // attempt.
    if (outcome == StandInOutcome::NoAnswer)
        return;
    authenticating_ = true;
    std::weak_ptr<int> life = life_;
    ServiceClock::After(ANSWER_SECONDS, [this, life, outcome, account] {
        if (life.expired())
            return;
        // Cleared for both outcomes, which lets the caller try again after a failure.
        authenticating_ = false;
        if (outcome == StandInOutcome::Success) {
            // Set before the handler runs so that it can already read the account through
            // GetGameServicesUserID. isSignedIn follows only after the handler, which therefore
            // still sees it as false.
            authenticated_ = true;
            userId_ = account;
            if (auto h = onSuccess_)
                h();
            isSignedIn = true;
        } else if (auto h = onFailed_) {
            h(LOGIN_FAILED);
        }
    });
}

std::string PushManager::GetGameServicesUserID() const { return authenticated_ ? userId_ : std::string(); }

// Leaves isCanSignIn as it is, so loginGameServices can be called again without another init.
void PushManager::logOutGameServices() {
    authenticated_ = false;
    userId_.clear();
    isSignedIn = false;
}

namespace {
// Passes on only the address of ResetInstance, so building this object does not create a manager.
const ResetHook resetHook{ResetPhase::Services, &PushManager::ResetInstance};
} // namespace

} // namespace hero
