#include "kit/ScreenRequest.h"

#include "kit/PopupManager.h"
#include "platform/log/Log.h"

namespace hero {

bool ScreenRequest::IsPlayerText(const std::string& text) {
    // Hangul syllables and jamo are three-byte UTF-8 sequences led by 0xE1 (jamo), 0xE3 (compatibility
    // jamo) or 0xEA..0xED (syllables); any ASCII letter marks developer text ("HTTP status 500").
    bool hangul = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return false;
        if (c == 0xE1 || c == 0xE3 || (c >= 0xEA && c <= 0xED))
            hangul = true;
    }
    return hangul;
}

std::string ScreenRequest::ErrorText(Handling handling, const std::string& serverMessage) {
    if (handling == Handling::Retry || !IsPlayerText(serverMessage))
        return TEXT_RETRY;
    return serverMessage;
}

std::string ScreenRequest::FailText(Handling handling, const std::string& failure) {
    // A failure's own text comes from the transport or the decoder: the player reads it only
    // when it is already a Korean sentence.
    if (handling == Handling::Raw && IsPlayerText(failure))
        return failure;
    return TEXT_RETRY;
}

ScreenRequest::ScreenRequest(Behaviour* owner) : owner_(owner) {}

bool ScreenRequest::Send(const std::string& what, const Sender& send, Options options, Success onSuccess,
                         Error onError, Fail onFail) {
    if (state_->busy || !owner_.Get())
        return false;
    // Set before the sender runs, so the state is already right if an answer comes back from
    // within that call.
    state_->busy = true;
    uint64_t serial = ++state_->serial;

    // The wait popup is closed only if it is still the one this request opened.
    auto waitSerial = std::make_shared<uint64_t>(0);
    if (options.wait == Wait::Popup)
        if (PopupManager* pm = PopupManager::Instance) {
            pm->SetPopupWait();
            *waitSerial = pm->openSerial();
        }

    // The callbacks hold their own reference to the state and the owner, not to this object, so a
    // late answer can still be processed after the ScreenRequest is destroyed.
    std::shared_ptr<State> state = state_;
    BehaviourRef<Behaviour> owner = owner_;
    // Ends the request; true when the screen that asked is still there to hear the answer.
    auto finish = [state, serial, waitSerial, owner]() {
        if (state->serial != serial)
            return false;
        // Cleared before the handlers run, so a handler may call Send again straight away.
        state->busy = false;
        PopupManager* pm = PopupManager::Instance;
        // If this request opened serial 7 and a message popup has since taken serial 8, the
        // message stays. A value of 0 means no wait popup was opened.
        if (*waitSerial != 0 && pm && pm->isWaitPopup() && pm->openSerial() == *waitSerial)
            pm->SetOffPopup();
        return owner.Get() != nullptr;
    };
    auto show = [options](const std::string& text) {
        if (options.report == Report::Popup)
            if (PopupManager* pm = PopupManager::Instance)
                pm->SetPopup(text, nullptr, false, "", "", TextMode::AsTyped);
    };

    send(
        [finish, onSuccess](const JsonValue& answer) {
            if (finish() && onSuccess)
                onSuccess(answer);
        },
        [finish, show, onError, options, what](int code, const std::string& message) {
            // Logged ahead of finish, so the reason is recorded even when the screen is gone.
            Log::Info(what + ": refused (" + std::to_string(code) + "): " + message);
            if (!finish())
                return;
            std::string shown = ErrorText(options.error, message);
            show(shown);
            if (onError)
                onError(code, shown);
        },
        [finish, show, onFail, options, what](const std::string& message) {
            Log::Warn(what + ": failed: " + (message.empty() ? std::string("no answer") : message));
            if (!finish())
                return;
            std::string shown = FailText(options.fail, message);
            show(shown);
            if (onFail)
                onFail(shown);
        });
    return true;
}

} // namespace hero
