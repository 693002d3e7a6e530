#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/BehaviourRef.h"
#include "platform/json/Json.h"

namespace hero {

// The request pattern every screen follows, once: while an answer is outstanding the wait popup
// shows (or the screen only refuses a second press), one request at a time per screen; error and
// fail answers become the text the player sees by the handling the request's table names, and
// the technical reason goes to the log. Answers that arrive after the screen is gone are dropped.
//
//     ScreenRequest request_{this};   // a member of the screen's controller
//     request_.Send("equip", [=](auto ok, auto err, auto fail) {
//         NetworkManager::Instance().RequestEquipItem(id, type, ok, err, fail);
//     }, {}, [this](const JsonValue&) { Redraw(); });
class ScreenRequest {
public:
    // "standard": the server's message; "retry": "다시 시도해주세요."; "raw": the failure text
    // as given. Whatever the handling, a text that is not Korean player text (empty, an HTTP
    // status, a decoder's message, a refusal in English) reads "다시 시도해주세요.".
    enum class Handling { Standard, Retry, Raw };
    // Popup: the wait popup covers the screen. BlockPress: nothing shows; a second press is refused.
    enum class Wait { Popup, BlockPress };
    // Popup: the helper shows the player text in the message popup, then calls the handler.
    // Caller: the handler gets the text and shows it itself (inside a window, on a label).
    enum class Report { Popup, Caller };

    static constexpr const char* TEXT_RETRY = "다시 시도해주세요.";

    using Success = std::function<void(const JsonValue& answer)>;
    // The code and the text the player is to see.
    using Error = std::function<void(int code, const std::string& shown)>;
    using Fail = std::function<void(const std::string& shown)>;
    // Sends the request with the three handlers it is given.
    using Sender = std::function<void(Success, std::function<void(int, const std::string&)>,
                                      std::function<void(const std::string&)>)>;

    struct Options {
        Wait wait = Wait::Popup;
        Handling error = Handling::Standard;
        Handling fail = Handling::Retry;
        Report report = Report::Popup;
    };

    // Korean text with no Latin letters: what a player may be shown as it stands.
    static bool IsPlayerText(const std::string& text);
    // The player text of an error answer or a failure under a handling.
    static std::string ErrorText(Handling handling, const std::string& serverMessage);
    static std::string FailText(Handling handling, const std::string& failure);

    // Handlers run only while `owner` is alive.
    explicit ScreenRequest(Behaviour* owner);

    // Sends unless one is outstanding (then false and nothing is sent). `what` names the request
    // in the log. Error and fail handlers are optional.
    bool Send(const std::string& what, const Sender& send, Options options, Success onSuccess,
              Error onError = {}, Fail onFail = {});
    bool busy() const { return state_->busy; }

private:
    struct State {
        bool busy = false;
        uint64_t serial = 0; // bumps per request; an answer to an older one is ignored
    };
    BehaviourRef<Behaviour> owner_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace hero
