/*
 * Builds the node trees of the battle HUD and hands back the parts a screen drives afterwards.
 * Motion is added through AddClip as functions of time that write to captured nodes and
 * components, so those must outlive the Animator. Banners, bubbles, the flash, the death burst and
 * the button's effect are built inactive, and the screen has to activate them for their clips to
 * be seen. The gauges have no clips: they are anchored so that changing one dimension fills or
 * empties them.
 */
#include "battle/scene/BattleHudLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Animator.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/KeyShortcut.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/UINode.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/ObjectPlayOnEnable.h"
#include "kit/LayoutBuilder.h"

namespace hero {

namespace {

const Color kInk = Color::FromBytes(60, 45, 35);
const Color kBar = Color::FromBytes(10, 14, 30, 220);

// Lets a phase shorter than its clip, such as a 0.25 s pop-in, hold its end value for the
// remaining time.
float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

} // namespace

// `name` is also what onClipEnd receives, so handlers that compare names depend on it. `sample`
// gets seconds rather than a fraction and must do its own scaling.
void BattleHudLayout::AddClip(Animator* ani, const std::string& name, float length,
                              std::function<void(Node&, float)> sample, bool loop) {
    AnimationClip clip;
    clip.name = name;
    clip.length = length;
    clip.loop = loop;
    clip.sample = std::move(sample);
    ani->AddClip(std::move(clip));
}

Image* BattleHudLayout::BuildBackground(Node* screen) {
    Image* bg = LayoutBuilder(screen).Picture("BackgroundImg", "UI/Battle/game_bg_1", {}, {720.f, 1280.f}).image;
    bg->node->anchorMin = {0.f, 0.f};
    bg->node->anchorMax = {1.f, 1.f};
    // Once the anchors stretch, a leftover size of 720 by 1280 would be added to the parent's;
    // zero makes the picture match the screen.
    bg->node->sizeDelta = {};
    return bg;
}

BattleHudLayout::HpBar BattleHudLayout::BuildHpBar(Node* top, const std::string& labelText) {
    HpBar bar;
    Image* area = LayoutBuilder(top).Picture("HPArea", "", {0.f, -22.f}, {640.f, 34.f}, Color::FromBytes(50, 20, 28)).image;
    bar.area = area->node;
    Image* gauge = LayoutBuilder(area->node).Picture("HPGauge", "", {}, {640.f, 34.f}, Color::FromBytes(226, 52, 64)).image;
    // Anchor and pivot both sit at the left edge, so a smaller width pulls in the right end while
    // the left stays put. The bar is built full, at 640.
    gauge->node->anchorMin = gauge->node->anchorMax = {0.f, 0.5f};
    gauge->node->pivot = {0.f, 0.5f};
    bar.gauge = gauge->node;
    Node* icon = LayoutBuilder(gauge->node).Panel("HPIcon", {7.f, 0.f}, {44.f, 44.f}).node();
    // Anchored to the gauge's right edge, the icon follows every width change without code of its
    // own. At width 320 its centre lies 327 from the bar's left end.
    icon->anchorMin = icon->anchorMax = {1.f, 0.5f};
    LayoutBuilder(icon).Picture("Icon", "Effect/hit_spark", {}, {44.f, 44.f}, Color::FromBytes(255, 210, 120));
    bar.icon = icon;
    // The spark runs along the bar behind a dark plate, so the number over it stays readable.
    LayoutBuilder(area->node).Picture("HPLabelPlate", "", {}, {190.f, 30.f}, Color::FromBytes(30, 14, 20, 200)).image->raycastTarget =
        false;
    // The label hangs under the area, not the gauge, so it stays centred while the gauge shrinks.
    // It is created last to draw over the gauge and plate.
    bar.label = LayoutBuilder(area->node).Text("HPLabel", labelText, {}, {640.f, 34.f}, 22, Color::White());
    bar.label->fontStyle = FontStyle::Bold;
    return bar;
}

BattleHudLayout::SuperPower BattleHudLayout::BuildSuperPower(Node* parent, Vector2 areaPos, Vector2 areaSize,
                                                             Vector2 buttonPos, std::function<void()> onClick,
                                                             BurstEnd burstEnd) {
    SuperPower sp;
    Image* area = LayoutBuilder(parent).Picture("SPArea", "", areaPos, areaSize, kBar).image;
    sp.area = area->node;
    // Starts empty, with height 0. The bottom anchor and pivot make added height grow upward; a
    // height equal to areaSize.y fills the area.
    Image* gauge = LayoutBuilder(area->node).Picture("SPGauge", "", {}, {areaSize.x, 0.f}, Color::FromBytes(90, 200, 255)).image;
    gauge->node->anchorMin = gauge->node->anchorMax = {0.5f, 0.f};
    gauge->node->pivot = {0.5f, 0.f};
    sp.gauge = gauge->node;

    Button* button = LayoutBuilder(parent).TextButton("BtnSuperPower", "UI/Common/button_blue", "", buttonPos,
                                           {130.f, 130.f}, 24, std::move(onClick));
    Node* btn = button->node;
    sp.button = btn;
    // The S key is bound to this same button.
    KeyShortcut::Attach(button, KeyCode::S);
    Image* on = LayoutBuilder(btn).Picture("SPIconOn", "Effect/super_power", {}, {120.f, 120.f}).image;
    LayoutBuilder(on->node).Text("Label", "SP", {}, {120.f, 60.f}, 40, Color::White())->fontStyle = FontStyle::Bold;
    sp.iconOn = on->node;
    // Neither icon is switched off here, and this one is created later in the same spot, so the
    // screen must choose which of the two is active.
    Image* off = LayoutBuilder(btn).Picture("SPIconOff", "Effect/super_power", {}, {120.f, 120.f},
                                    Color::FromBytes(90, 90, 90, 200)).image;
    LayoutBuilder(off->node).Text("Label", "SP", {}, {120.f, 60.f}, 40, Color::FromBytes(170, 170, 170));
    sp.iconOff = off->node;
    Image* fx = LayoutBuilder(btn).Picture("SPIconEffect", "Effect/hit_spark", {}, {170.f, 170.f},
                                   Color::FromBytes(140, 220, 255, 180)).image;
    fx->raycastTarget = false;
    auto* fxAni = fx->node->AddComponent<Animator>();
    // One full sine per loop moves alpha between 0.2 and 0.7 and returns it to 0.45, so the
    // brightness joins up when the clip repeats. At 0.3 s it peaks at 0.7.
    AddClip(fxAni, "SPEffectIdle", 1.2f, [fx](Node& n, float t) {
        n.localRotation = 300.f * t / 1.2f;
        fx->color.a = 0.45f + 0.25f * std::sin(t / 1.2f * 6.2831853f);
    }, true);
    // Grows to 2.5 times the size while fading out: at 0.3 s the scale is 1.75 and alpha 0.5.
    AddClip(fxAni, "SPEffectActive", 0.6f, [fx](Node& n, float t) {
        const float k = t / 0.6f;
        n.localScale = {1.f + 1.5f * k, 1.f + 1.5f * k};
        fx->color.a = 1.f - k;
    });
    // The idle clip never writes the scale, so without this reset it would go on at the burst's
    // 2.5. The name check is needed because both clips share the Animator. With Stay the node
    // remains active at alpha 0 until another clip raises it.
    fxAni->onClipEnd = [node = fx->node, burstEnd](const std::string& clip) {
        if (clip == "SPEffectActive") {
            node->localScale = {1.f, 1.f};
            if (burstEnd == BurstEnd::Hide)
                node->SetActive(false);
        }
    };
    fx->node->SetActive(false);
    sp.effect = fxAni;
    return sp;
}

Node* BattleHudLayout::BuildSuperPowerBanner(Node* parent, const std::string& name, Vector2 pos, Vector2 size,
                                             int fontSize, const std::string& text, std::optional<int> id) {
    Node* banner = LayoutBuilder(parent).Panel(name, pos, size).node();
    // Without an id no UINode is added, so a lone banner is not taken for a member of a set. An id
    // of 0 still counts as given.
    if (id)
        banner->AddComponent<UINode>()->ID = *id;
    Image* bg = LayoutBuilder(banner).Picture("BG", "UI/Character/Color/item_color_0", {}, size).image;
    Label* label = LayoutBuilder(bg->node).Text("Name", text, {40.f, 0.f}, {280.f, 50.f}, fontSize, Color::White(),
                                   TextAnchor::MiddleLeft);
    label->fontStyle = FontStyle::Bold;
    ObjectCharacter::CreateFigure(banner, "Character", {-150.f, -40.f}, 0.38f);
    auto* ani = banner->AddComponent<Animator>();
    // The clips write an absolute x based on this value, so moving the banner sideways later has
    // no lasting effect; its resting x is fixed at build time.
    const float restX = pos.x;
    for (int k = 1; k <= 2; ++k)
        AddClip(ani, "MessageSP" + std::to_string(k), 2.2f, [bg, label, k, restX](Node& n, float t) {
            const float in = Clamp01(t / 0.25f);
            // Clip 1 starts 300 to the left, clip 2 300 to the right. Halfway through the slide,
            // at 0.125 s, the banner is 150 away from its rest.
            n.anchoredPosition.x = restX + (k == 1 ? -1.f : 1.f) * 300.f * (1.f - in);
            // Opaque until 1.8 s, then gone by 2.2 s, the clip's length; 2.0 s gives 0.5. The
            // figure's opacity is not touched, so it disappears only when the banner is
            // deactivated.
            const float a = t < 1.8f ? 1.f : 1.f - Clamp01((t - 1.8f) / 0.4f);
            bg->color.a = a;
            label->color.a = a;
        });
    // Runs for either clip, putting the banner back at its resting x before hiding it.
    ani->onClipEnd = [banner, restX](const std::string&) {
        banner->anchoredPosition.x = restX;
        banner->SetActive(false);
    };
    banner->SetActive(false);
    return banner;
}

Animator* BattleHudLayout::BuildBanner(Node* root, const char* name, const char* clip, const std::string& text,
                                       Color colour, float holdUntil, float fade, Vector2 pos) {
    Label* label = LayoutBuilder(root).Text(name, text, pos, {680.f, 140.f}, 96, colour);
    label->fontStyle = FontStyle::Bold;
    auto* ani = label->node->AddComponent<Animator>();
    // The clip length is derived from the two timings, so hold and fade always fit. `fade` must be
    // above 0 because the sample divides by it.
    AddClip(ani, clip, holdUntil + fade, [label, colour, holdUntil, fade](Node& n, float t) {
        const float in = Clamp01(t / 0.25f);
        // Eases out: fast at first, slowing toward full size. At 0.125 s, `in` is 0.5 and the
        // scale 0.4 + 0.6 * 0.75 = 0.85.
        const float s = 0.4f + 0.6f * (1.f - (1.f - in) * (1.f - in));
        n.localScale = {s, s};
        // Starts from the captured colour each time, so a colour set on the label from outside is
        // overwritten while the clip plays. Only the red, green and blue of `colour` count, as
        // alpha is replaced.
        Color c = colour;
        c.a = t < holdUntil ? 1.f : 1.f - Clamp01((t - holdUntil) / fade);
        label->color = c;
    });
    // No end handler is set, unlike the flash and the death burst: after the clip the label is
    // fully transparent but still active until the caller hides it.
    label->node->SetActive(false);
    return ani;
}

Node* BattleHudLayout::BuildSpeechBubble(Node* parent, const char* name, Vector2 pos, BubbleText textKind) {
    Node* bubble = LayoutBuilder(parent).Panel(name, pos, {300.f, 110.f}).node();
    Image* box = LayoutBuilder(bubble).Picture("Box", "UI/Battle/messagebox_1", {}, {300.f, 110.f}).image;
    Label* text = LayoutBuilder(box->node).Text("Text", "", {0.f, 8.f}, {270.f, 80.f}, 26, kInk);
    // With AsGiven, markup characters in the text are shown literally instead of being
    // interpreted.
    text->richText = textKind == BubbleText::Markup;
    text->fontStyle = FontStyle::Bold;
    auto* ani = bubble->AddComponent<Animator>();
    // Pops from 0.6 to full size in 0.18 s, stays opaque until 2.2 s and fades by 2.6 s. At 0.09 s
    // the scale is 0.8; at 2.4 s alpha is 0.5.
    AddClip(ani, "EnemyMessagePop", 2.6f, [box, text](Node& n, float t) {
        const float in = Clamp01(t / 0.18f);
        n.localScale = {0.6f + 0.4f * in, 0.6f + 0.4f * in};
        const float a = t < 2.2f ? 1.f : 1.f - Clamp01((t - 2.2f) / 0.4f);
        box->color.a = a;
        text->color.a = a;
    });
    // Activating the bubble is what starts the clip, so a screen sets the text and enables the
    // node rather than playing the clip itself.
    auto* play = bubble->AddComponent<ObjectPlayOnEnable>();
    play->clip = "EnemyMessagePop";
    play->hideOnEnd = true;
    bubble->SetActive(false);
    return bubble;
}

Animator* BattleHudLayout::BuildAttackFlash(Node* root, std::initializer_list<FlashClip> clips) {
    Image* flash = LayoutBuilder(root).Picture("EnemyAttackEffect", "", {}, {720.f, 1280.f}, Color(1.f, 0.f, 0.f, 0.f)).image;
    // The flash covers the whole screen, so taps have to pass through it to the buttons below.
    flash->raycastTarget = false;
    auto* ani = flash->node->AddComponent<Animator>();
    // Colour and peak are copied into each clip because the initializer list's elements are gone
    // once the call ends, long before a clip plays. With a peak of 0.6, alpha is 0.3 at 0.3 s.
    for (const FlashClip& f : clips)
        AddClip(ani, f.name, 0.6f, [flash, c = f.colour, peak = f.peak](Node&, float t) {
            Color k = c;
            k.a = peak * (1.f - Clamp01(t / 0.6f));
            flash->color = k;
        });
    ani->onClipEnd = [n = flash->node](const std::string&) { n->SetActive(false); };
    flash->node->SetActive(false);
    return ani;
}

Animator* BattleHudLayout::BuildDeadEffect(Node* root, Vector2 pos, Vector2 size) {
    Image* dead = LayoutBuilder(root).Picture("EnemyDeadEffect", "Effect/hit_spark", pos, size,
                                     Color::FromBytes(255, 230, 150)).image;
    dead->raycastTarget = false;
    auto* ani = dead->node->AddComponent<Animator>();
    // Spreads, turns and fades at one steady rate: at 0.75 s the scale is 1.1, the rotation 45 and
    // alpha 0.5. Every value is set afresh on each sample, so the burst can be replayed without a
    // reset.
    AddClip(ani, "EnemyDead", 1.5f, [dead](Node& n, float t) {
        const float k = Clamp01(t / 1.5f);
        n.localScale = {0.3f + 1.6f * k, 0.3f + 1.6f * k};
        n.localRotation = 90.f * k;
        dead->color.a = 1.f - k;
    });
    ani->onClipEnd = [n = dead->node](const std::string&) { n->SetActive(false); };
    dead->node->SetActive(false);
    return ani;
}

} // namespace hero
