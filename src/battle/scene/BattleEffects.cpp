/*
 * Builds the effect templates a BattlePlayer row plays: a template pairs a name with a function
 * that dresses a given node with pictures, text, an Animator and its clips. The templates are
 * function-local statics, created on first request and kept for the rest of the process, so the
 * pointers Assign stores in a row stay valid. Clips hold no progress of their own; each sample
 * computes the pose from the time passed in, writing through raw pointers to components of the
 * same node tree. Those components must therefore live as long as the Animator. Autoplay ties a
 * clip to the node being enabled, which lets a reused node start over.
 */
#include "battle/scene/BattleEffects.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "battle/scene/BattlePlayer.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Rigidbody2D.h"
#include "presentation/EffectFactory.h"
#include "presentation/ObjectPlayOnEnable.h"

namespace hero {

namespace {

// Raycasts are switched off so that an effect drawn over the screen does not swallow taps. An
// empty sprite name skips the load and leaves an Image drawn by its colour, which is how
// FireGaugeBG uses it.
Image* Picture(Node& n, const std::string& sprite, Vector2 size) {
    n.sizeDelta = size;
    auto* img = n.AddComponent<Image>();
    img->raycastTarget = false;
    if (!sprite.empty())
        img->SetSprite(sprite);
    return img;
}

// A clip that scales the node from `from` to `to` and fades it out over its last part.
AnimationClip PopFade(const std::string& name, float length, float from, float to, Image* img, float fadeFrom = 0.5f) {
    AnimationClip clip;
    clip.name = name;
    clip.length = length;
    // The fade is measured in fractions of the length. With `fadeFrom` 0.3, k = 0.65 gives alpha 1
    // - 0.35 / 0.7 = 0.5. `fadeFrom` must stay below 1 and `length` above 0, since both end up in
    // a divisor.
    clip.sample = [img, length, from, to, fadeFrom](Node& n, float t) {
        // Clamping keeps a sample past the end at the final pose, with alpha 0.
        float k = std::clamp(t / length, 0.f, 1.f);
        // Growth takes the first third of the clip, then the scale rests at `to`. For 0.5 to 1.2
        // over 0.2 s, t = 0.05 gives k = 0.25 and a scale of 0.5 + 0.7 * 0.75 = 1.025.
        float s = from + (to - from) * std::min(1.f, k * 3.f);
        n.localScale = {s, s};
        if (img)
            img->color.a = k < fadeFrom ? 1.f : 1.f - (k - fadeFrom) / (1.f - fadeFrom);
    };
    return clip;
}

// `clip` has to match the name of a clip on the same node's Animator, so the builders pass the
// same literal or constant to both.
void Autoplay(Node& n, const std::string& clip, bool hide) {
    auto* play = n.AddComponent<ObjectPlayOnEnable>();
    play->clip = clip;
    play->hideOnEnd = hide;
}

// Type 0 gets the bare name "EffectBullet", while its sprite path still carries the digit,
// "Effect/bullet_0". The type is captured by value because the builder runs long after this call
// returns.
EffectTemplate MakeBullet(int type) {
    return {"EffectBullet" + (type == 0 ? std::string() : std::to_string(type)), [type](Node& n) {
                const std::string sprite = "Effect/bullet_" + std::to_string(type);
                if (type == 1) {
                    // A beam from its foot upward; it fades by itself after landing.
                    n.pivot = {0.5f, 0.f};
                    Image* img = Picture(n, sprite, {34.f, 120.f});
                    auto* ani = n.AddComponent<Animator>();
                    AnimationClip clip;
                    clip.name = "Beam";
                    clip.length = 0.25f;
                    clip.sample = [img](Node& node, float t) {
                        // Opacity and width shrink together while the height stays. Halfway, at
                        // 0.125 s, alpha is 0.5 and the width 34 * 0.7 = 23.8; the beam ends 13.6
                        // wide.
                        img->color.a = 1.f - t / 0.25f;
                        node.sizeDelta.x = 34.f * (1.f - 0.6f * t / 0.25f);
                    };
                    ani->AddClip(std::move(clip));
                    Autoplay(n, "Beam", true);
                    return;
                }
                // Types 0 and 2 share the 40-unit default. These bullets get no Animator and no
                // Autoplay, so nothing built here hides them; whoever spawns one has to end it.
                const float size = type == 3 ? 30.f : type == 4 ? 56.f : 40.f;
                Picture(n, sprite, {size, size});
            }};
}

// The position in the array is the fire type, so the entries must stay in order. The array never
// resizes, which keeps the addresses handed out by Bullet stable.
std::array<EffectTemplate, 5>& Bullets() {
    static std::array<EffectTemplate, 5> bullets = {MakeBullet(0), MakeBullet(1), MakeBullet(2), MakeBullet(3),
                                                    MakeBullet(4)};
    return bullets;
}

// Both bubble kinds share the frame and text; `ex` decides whether there is one self-starting clip
// or a hit and a miss clip to choose from.
void BuildBubble(Node& n, bool ex) {
    Image* bg = Picture(n, "UI/Battle/messagebox_1", {150.f, 74.f});
    Node* inner = Node::Create("Inner", &n);
    inner->anchorMin = {0.f, 0.f};
    inner->anchorMax = {1.f, 1.f};
    // With the anchors on the parent's corners, sizeDelta is the difference from the parent's
    // size, so zero fills the bubble exactly.
    inner->sizeDelta = {};
    Node* textNode = Node::Create("Text", inner);
    textNode->anchorMin = {0.f, 0.f};
    textNode->anchorMax = {1.f, 1.f};
    // Leaves a margin of 6 units left and right and 4 above and below: 138 by 66 inside the 150 by
    // 74 bubble.
    textNode->sizeDelta = {-12.f, -8.f};
    auto* text = textNode->AddComponent<Label>();
    text->fontSize = 22;
    text->fontStyle = FontStyle::Bold;
    text->shrinkToFit = true;
    text->color = Color::FromBytes(40, 30, 30);
    text->alignment = TextAnchor::MiddleCenter;
    text->raycastTarget = false;
    auto* ani = n.AddComponent<Animator>();
    // `k` is the fraction of the clip, not seconds, so clips of different lengths can share this.
    // Frame and text stay opaque up to 0.6, then fade: k = 0.8 gives 0.5.
    auto fade = [bg, text](Node&, float k, float) {
        float a = k < 0.6f ? 1.f : 1.f - (k - 0.6f) / 0.4f;
        bg->color.a = a;
        text->color.a = a;
    };
    if (!ex) {
        AnimationClip pop;
        pop.name = BattleEffects::MESSAGE_CLIP;
        pop.length = 1.1f;
        pop.sample = [fade](Node& node, float t) { fade(node, t / 1.1f, 0.f); };
        ani->AddClip(std::move(pop));
        Autoplay(n, BattleEffects::MESSAGE_CLIP, true);
        return;
    }
    for (const char* name : {BattleEffects::MESSAGE_HIT_CLIP, BattleEffects::MESSAGE_MISS_CLIP}) {
        AnimationClip clip;
        clip.name = name;
        clip.length = 1.3f;
        // Wrapping the name in std::string compares the characters; two const char pointers would
        // compare addresses.
        const bool hit = std::string(name) == BattleEffects::MESSAGE_HIT_CLIP;
        // The rotation is written on every sample, so a tilt left by an earlier play is replaced.
        // The shake starts at 6 and dies down to 0 by 1.3 s, while the sway keeps its full swing
        // of 4.
        clip.sample = [fade, hit, textNode](Node& node, float t) {
            fade(node, t / 1.3f, 0.f);
            // A hit line shakes, a dodge line sways.
            textNode->localRotation = hit ? 6.f * std::sin(t * 40.f) * (1.f - t / 1.3f) : 4.f * std::sin(t * 8.f);
        };
        ani->AddClip(std::move(clip));
    }
    // With two clips to choose between, no starting clip is named; the header's constants identify
    // them.
    Autoplay(n, "", true);
}

} // namespace

// The range check comes before the cast, so a negative type cannot turn into a huge index. Type 7
// or -1 yields template 0, and the result is never null.
const EffectTemplate* BattleEffects::Bullet(int _type) {
    return &Bullets()[static_cast<size_t>(_type >= 1 && _type <= 4 ? _type : 0)];
}

const EffectTemplate& BattleEffects::Fire() {
    static EffectTemplate t{"EffectFire", [](Node& n) {
                                Image* img = Picture(n, "Effect/muzzle_flash", {90.f, 90.f});
                                auto* ani = n.AddComponent<Animator>();
                                // Fading starts at 0.06 s, just before the growth ends at about
                                // 0.067 s, so the flash never rests at full strength.
                                ani->AddClip(PopFade("Flash", 0.2f, 0.5f, 1.2f, img, 0.3f));
                                Autoplay(n, "Flash", true);
                            }};
    return t;
}

const EffectTemplate& BattleEffects::Hit() {
    static EffectTemplate t{"EffectHit", [](Node& n) {
                                Image* img = Picture(n, "Effect/hit_spark", {80.f, 80.f});
                                auto* ani = n.AddComponent<Animator>();
                                // Full size is reached at 0.1 s and fading begins at 0.12 s, which
                                // leaves a brief hold at the largest size.
                                ani->AddClip(PopFade("Spark", 0.3f, 0.4f, 1.3f, img, 0.4f));
                                Autoplay(n, "Spark", true);
                            }};
    return t;
}

// The label is built without text, so the number has to be filled in for each use. Movement is
// left to the Rigidbody2D; the clip touches only opacity and does not fight it for the position.
const EffectTemplate& BattleEffects::Damage() {
    static EffectTemplate t{"EffectDamage", [](Node& n) {
                                n.sizeDelta = {200.f, 48.f};
                                auto* text = n.AddComponent<Label>();
                                text->fontSize = 30;
                                text->fontStyle = FontStyle::Bold;
                                text->color = Color::FromBytes(255, 236, 90);
                                text->alignment = TextAnchor::MiddleCenter;
                                text->raycastTarget = false;
                                auto* body = n.AddComponent<Rigidbody2D>();
                                // World-like fall in canvas units.
                                body->gravityScale = BattlePlayer::WORLD_UNIT;
                                auto* ani = n.AddComponent<Animator>();
                                AnimationClip clip;
                                clip.name = "DamageFloat";
                                clip.length = 0.8f;
                                // The 0.5 s hold plus the 0.3 s fade must add up to the clip
                                // length of 0.8 s. At 0.65 s alpha is 0.5.
                                clip.sample = [text](Node&, float time) {
                                    text->color.a = time < 0.5f ? 1.f : 1.f - (time - 0.5f) / 0.3f;
                                };
                                ani->AddClip(std::move(clip));
                                Autoplay(n, "DamageFloat", true);
                            }};
    return t;
}

const EffectTemplate& BattleEffects::Message() {
    static EffectTemplate t{"EffectMessage", [](Node& n) { BuildBubble(n, false); }};
    return t;
}

const EffectTemplate& BattleEffects::MessageEX() {
    static EffectTemplate t{"EffectMessageEX", [](Node& n) { BuildBubble(n, true); }};
    return t;
}

const EffectTemplate& BattleEffects::FireGaugeBG() {
    static EffectTemplate t{"EffectFireGaugeBG", [](Node& n) {
                                n.anchorMin = n.anchorMax = {0.5f, 0.5f};
                                Image* img = Picture(n, "", {74.f, 15.f});
                                img->color = Color(1.f, 1.f, 0.7f, 1.f);
                                auto* ani = n.AddComponent<Animator>();
                                AnimationClip clip;
                                clip.name = "GaugeFlash";
                                clip.length = 0.35f;
                                // The bar swells while it vanishes: at 0.175 s alpha is 0.5 and
                                // the scale 1.25, ending at 0 and 1.5.
                                clip.sample = [img](Node& node, float time) {
                                    img->color.a = 1.f - time / 0.35f;
                                    float s = 1.f + 0.5f * time / 0.35f;
                                    node.localScale = {s, s};
                                };
                                ani->AddClip(std::move(clip));
                                Autoplay(n, "GaugeFlash", true);
                            }};
    return t;
}

const EffectTemplate& BattleEffects::PlayerHit() {
    static EffectTemplate t{"EffectPlayerHit", [](Node& n) {
                                // The pivot sits at the bottom edge, so scaling grows the picture
                                // upward from its foot.
                                n.pivot = {0.5f, 0.f};
                                Image* img = Picture(n, "Effect/player_hit", {150.f, 75.f});
                                auto* ani = n.AddComponent<Animator>();
                                ani->AddClip(PopFade("PlayerHit", 0.4f, 0.6f, 1.2f, img, 0.3f));
                                Autoplay(n, "PlayerHit", true);
                            }};
    return t;
}

// A picture that fails to load is skipped, so the result can hold fewer than two entries and an
// index need not match the path order. Check the size before indexing.
std::vector<const Sprite*> BattleEffects::MessageImgs() {
    std::vector<const Sprite*> out;
    for (const char* path : {"UI/Battle/messagebox_1", "UI/Battle/messagebox_2"})
        if (const Sprite* s = Resources::LoadSprite(path))
            out.push_back(s);
    return out;
}

// The row receives pointers to the shared templates and must not free them; a change to a template
// would reach every row. Only the picture list is gathered anew on each call.
void BattleEffects::Assign(BattlePlayer& row) {
    row.EffectBullet = Bullet(0);
    row.EffectBullet1 = Bullet(1);
    row.EffectBullet2 = Bullet(2);
    row.EffectBullet3 = Bullet(3);
    row.EffectBullet4 = Bullet(4);
    row.EffectFire = &Fire();
    row.EffectHit = &Hit();
    row.EffectDamage = &Damage();
    row.EffectMessage = &Message();
    row.EffectMessageEX = &MessageEX();
    row.EffectFireGaugeBG = &FireGaugeBG();
    row.EffectPlayerHit = &PlayerHit();
    row.MessageImgs = MessageImgs();
}

} // namespace hero
