#pragma once
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/Vector2.h"

namespace hero {

class Animator;
class Image;
class Label;
class Node;

// The parts every fighting screen draws around the combatant row (the multiplayer battle, the
// boss fight, the tutorial): the monster's bar, the super power gauge and button, the super
// power banner, the start banners, the speech bubbles, the attack flash and the death effect.
// Each screen places them; names and sizes are what scripts and tests find.
class BattleHudLayout {
public:
    // A clip whose `sample` poses the node for a time in seconds.
    static void AddClip(Animator* ani, const std::string& name, float length, std::function<void(Node&, float)> sample,
                        bool loop = false);

    // The full-screen "BackgroundImg", stretched over `screen`.
    static Image* BuildBackground(Node* screen);

    struct HpBar {
        Node* area = nullptr;  // "HPArea"
        Node* gauge = nullptr; // "HPGauge", filled from the left
        Node* icon = nullptr;  // "HPIcon", riding the gauge's end
        Label* label = nullptr; // "HPLabel", over the bar
    };
    // The monster's bar in the lower half of the top panel `top`.
    static HpBar BuildHpBar(Node* top, const std::string& labelText);

    // What the button's effect does when its "SPEffectActive" burst ends.
    enum class BurstEnd { Hide, Stay };
    struct SuperPower {
        Node* area = nullptr;   // "SPArea"
        Node* gauge = nullptr;  // "SPGauge", filled upward
        Node* button = nullptr; // "BtnSuperPower"
        Node* iconOn = nullptr;  // "SPIconOn"
        Node* iconOff = nullptr; // "SPIconOff"
        Animator* effect = nullptr; // "SPIconEffect": "SPEffectIdle" (looping), "SPEffectActive"
    };
    // The gauge at `areaPos` and, separately, the button at `buttonPos`, both under `parent`.
    static SuperPower BuildSuperPower(Node* parent, Vector2 areaPos, Vector2 areaSize, Vector2 buttonPos,
                                      std::function<void()> onClick, BurstEnd burstEnd);

    // A banner announcing a super power ("BG" with "Name", a small hero "Character"), hidden.
    // "MessageSP1" slides it in from the left, "MessageSP2" from the right, back to pos.x;
    // it hides itself when a clip ends. `id` marks it as one of a set (UINode).
    static Node* BuildSuperPowerBanner(Node* parent, const std::string& name, Vector2 pos, Vector2 size, int fontSize,
                                       const std::string& text, std::optional<int> id = std::nullopt);

    // A big line that pops in, holds until `holdUntil` and fades out over `fade` (seconds), hidden.
    static Animator* BuildBanner(Node* root, const char* name, const char* clip, const std::string& text, Color colour,
                                 float holdUntil, float fade, Vector2 pos = {0.f, 60.f});

    // How a bubble draws its text: the game's markup honoured, or as given.
    enum class BubbleText { Markup, AsGiven };
    // A monster's speech bubble ("Box" with "Text") that pops up, holds and fades, then hides.
    static Node* BuildSpeechBubble(Node* parent, const char* name, Vector2 pos, BubbleText text);

    struct FlashClip {
        const char* name;
        Color colour;
        float peak; // opacity at the start, fading to 0 over the clip
    };
    // "EnemyAttackEffect": a full-screen flash with one clip per kind of blow; hides when done.
    static Animator* BuildAttackFlash(Node* root, std::initializer_list<FlashClip> clips);

    // "EnemyDeadEffect": the burst over a beaten monster ("EnemyDead"); hides when done.
    static Animator* BuildDeadEffect(Node* root, Vector2 pos, Vector2 size);
};

} // namespace hero
