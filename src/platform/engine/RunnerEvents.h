#pragma once
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/Node.h"

namespace hero {

using RunnerValue = std::variant<std::string, long long, double, bool>;

// One observable event of a session; the headless runner prints each as a JSON object
// {"event": type, ...fields} on one line.
struct RunnerEvent {
    std::string type;
    std::vector<std::pair<std::string, RunnerValue>> fields;
};

// Where game code reports what a scripted session should see. Without a sink the calls only
// keep the open-popup list. Never pass secrets, bodies or tokens.
class RunnerEvents {
public:
    using Sink = std::function<void(const RunnerEvent&)>;
    static void SetSink(Sink sink);
    static void Emit(const RunnerEvent& event);

    // Emitted by the engine after a scene was built.
    static void SceneLoaded(const std::string& sceneName);
    // A popup became visible with its text; `popup` (optional) is its node, so a snapshot can tell
    // whether it is still open. `kind` e.g. "message", "wait".
    static void PopupShown(const std::string& text, Node* popup = nullptr, const std::string& kind = "message");
    static void PopupClosed(Node* popup);
    // An HTTP request went out / came back with a result code / failed to decode or transfer.
    static void RequestSent(const std::string& protocol);
    static void RequestAnswered(const std::string& protocol, int resultCode);
    static void RequestFailed(const std::string& protocol, const std::string& error);

    struct OpenPopup {
        std::string kind;
        std::string text;
        NodeRef node;
    };
    // Popups reported with a node that is still alive and active in hierarchy.
    static std::vector<OpenPopup> OpenPopups();
    static void Reset();
};

} // namespace hero
