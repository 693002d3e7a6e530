/*
 * Packs what happens in a session into named events and passes them straight to the one installed
 * sink, on the caller's stack. Popups are also remembered by node, whether or not a sink is set,
 * so a later snapshot can list those still showing.
 */
#include "platform/engine/RunnerEvents.h"

#include <algorithm>

namespace hero {
namespace {

struct State {
    RunnerEvents::Sink sink;
    std::vector<RunnerEvents::OpenPopup> popups;
};

State& S() {
    static State s;
    return s;
}

} // namespace

void RunnerEvents::SetSink(Sink sink) { S().sink = std::move(sink); }

void RunnerEvents::Emit(const RunnerEvent& event) {
    if (S().sink)
        S().sink(event);
}

void RunnerEvents::SceneLoaded(const std::string& sceneName) { Emit({"scene_loaded", {{"scene", sceneName}}}); }

void RunnerEvents::PopupShown(const std::string& text, Node* popup, const std::string& kind) {
    auto& list = S().popups;
    if (popup) {
        // Showing the same node again replaces its entry, and entries whose node has died are
        // swept out on the way.
        std::erase_if(list, [&](const OpenPopup& p) { return p.node.Get() == popup || !p.node; });
        list.push_back({kind, text, NodeRef(popup)});
    }
    Emit({"popup", {{"kind", kind}, {"text", text}}});
}

void RunnerEvents::PopupClosed(Node* popup) {
    std::erase_if(S().popups, [&](const OpenPopup& p) { return p.node.Get() == popup || !p.node; });
}

void RunnerEvents::RequestSent(const std::string& protocol) { Emit({"request", {{"protocol", protocol}}}); }

void RunnerEvents::RequestAnswered(const std::string& protocol, int resultCode) {
    Emit({"answer", {{"protocol", protocol}, {"result", static_cast<long long>(resultCode)}}});
}

void RunnerEvents::RequestFailed(const std::string& protocol, const std::string& error) {
    Emit({"request_failed", {{"protocol", protocol}, {"error", error}}});
}

std::vector<RunnerEvents::OpenPopup> RunnerEvents::OpenPopups() {
    std::vector<OpenPopup> out;
    // Inactive popups are left out but stay in the list, so they reappear here once active again.
    for (const auto& p : S().popups)
        if (Node* n = p.node.Get(); n && n->activeInHierarchy())
            out.push_back(p);
    return out;
}

// Forgets the popups only; the sink stays installed.
void RunnerEvents::Reset() { S().popups.clear(); }

} // namespace hero
