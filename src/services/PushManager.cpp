#include "services/PushManager.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>

#include "platform/engine/Application.h"
#include "platform/engine/Device.h"
#include "platform/engine/Random.h"
#include "platform/log/Log.h"
#include "platform/process/ProcessState.h"
#include "services/ServiceClock.h"
#include "services/ServiceSettings.h"
#include "platform/settings/TempPath.h"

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

std::string PushManager::AccountFilePath() {
    const std::string& dir = Application::persistentDataPath();
    return dir.empty() ? std::string() : dir + "/" + ACCOUNT_FILE;
}

bool PushManager::HasDesktopAccount() {
    const std::string file = AccountFilePath();
    return !file.empty() && std::ifstream(file).good();
}

std::string PushManager::DesktopAccountId() {
    const std::string file = AccountFilePath();
    if (!file.empty()) {
        std::ifstream in(file);
        std::string id;
        if (in && std::getline(in, id)) {
            while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back())))
                id.pop_back();
            if (Device::IsUsableId(id))
                return id;
            Log::Warn("the desktop account file holds no usable id; a new account is made: " + file);
        }
    }
    std::random_device rd;
    static const char* HEX = "0123456789abcdef";
    std::string id = "desktop-";
    for (int i = 0; i < 32; ++i)
        id += HEX[rd() & 0xF];
    if (file.empty())
        return id;
    // Written whole or not at all: a torn file would sign in as a stranger next start.
    const std::string tmp = TempPath::For(file);
    std::ofstream out(tmp, std::ios::trunc);
    out << id << "\n";
    out.close();
    if (!out || std::rename(tmp.c_str(), file.c_str()) != 0) {
        std::remove(tmp.c_str());
        Log::Warn("the desktop account could not be kept in " + file + "; the sign-in fails until it can");
        return std::string();
    }
    Log::Info("made this desktop's platform account");
    return id;
}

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

void PushManager::loginGameServices(std::function<void()> onSuccess, std::function<void(const std::string&)> onFailed) {
    if (!isCanSignIn)
        return;
    onSuccess_ = std::move(onSuccess);
    onFailed_ = std::move(onFailed);
    if (authenticated_ || authenticating_)
        return;
    // The desktop's own account stands in for the phone's; a setting may name another. The
    // account is made (and kept) on the first ask, whatever the outcome, so the title can tell a
    // folder from before it existed.
    std::string own = DesktopAccountId();
    std::string account = ServiceSettings::Get(ServiceSettings::SIGNIN_ACCOUNT, own);
    StandInOutcome outcome = ServiceSettings::Outcome(ServiceSettings::SIGNIN_OUTCOME, StandInOutcome::Success);
    if (outcome == StandInOutcome::Success && account.empty())
        outcome = StandInOutcome::Failure; // no platform account to sign in with
    if (outcome == StandInOutcome::NoAnswer)
        return;
    authenticating_ = true;
    std::weak_ptr<int> life = life_;
    ServiceClock::After(ANSWER_SECONDS, [this, life, outcome, account] {
        if (life.expired())
            return;
        authenticating_ = false;
        if (outcome == StandInOutcome::Success) {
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
