#pragma once
#include <functional>
#include <string>

namespace hero {

// What the battle client asks of the hub and the shared popups, which live in layers above it.
// The hub wires these at start-up; an unset hook falls back as noted. Main thread only.
struct BattleHubCalls {
    // Keeps a text for the hub to show once it has loaded (MainScene.OnLoadSceneMessage).
    // Unset: the text is only logged.
    std::function<void(const std::string& text)> setLoadSceneMessage;
    // Leaves the hub for the battle (MainScene.StartTCP). Unset: loads "BattleScene".
    std::function<void()> startTCP;
    // Shows a text in the message popup over the current screen. Unset: the text is only logged.
    std::function<void(const std::string& text)> showMessage;
    // Clears the pooled effects before the hub loads again (EffectFactory.SetClear). Unset: nothing.
    std::function<void()> clearEffects;

    static BattleHubCalls& Get() {
        static BattleHubCalls calls;
        return calls;
    }
    static void Reset() { Get() = BattleHubCalls{}; }
};

} // namespace hero
