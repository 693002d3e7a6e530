#include "services/VideoAdOverlay.h"

#include <cmath>

#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/Time.h"

namespace hero {

namespace {
// Show and IsShowing rely on this reference giving null once its node is gone; Finish does not
// clear it.
NodeRef& Current() {
    static NodeRef current;
    return current;
}

// The overlay stands in for an ad provider's own player, which draws itself: it builds its few
// widgets here rather than borrowing the game's screen builders from the layers above services.
Node* Place(Node* parent, const std::string& name, Vector2 pos, Vector2 size) {
    Node* n = Node::Create(name, parent);
    n->anchoredPosition = pos;
    n->sizeDelta = size;
    return n;
}

Image* Picture(Node* parent, const std::string& name, const std::string& sprite, Vector2 pos, Vector2 size) {
    auto* img = Place(parent, name, pos, size)->AddComponent<Image>();
    // Pictures let taps through; TextButton switches this back on for its own image.
    img->raycastTarget = false;
    img->SetSprite(sprite);
    return img;
}

Label* Text(Node* parent, const std::string& name, const std::string& text, Vector2 pos, Vector2 size, int fontSize,
            Color color) {
    auto* label = Place(parent, name, pos, size)->AddComponent<Label>();
    label->fontSize = fontSize;
    label->color = color;
    label->alignment = TextAnchor::MiddleCenter;
    label->raycastTarget = false;
    label->SetText(text);
    return label;
}

Button* TextButton(Node* parent, const std::string& name, const std::string& sprite, const std::string& text,
                   Vector2 pos, Vector2 size, int fontSize, std::function<void()> onClick) {
    Image* img = Picture(parent, name, sprite, pos, size);
    img->raycastTarget = true;
    auto* button = img->node->AddComponent<Button>();
    button->onClick = std::move(onClick);
    Label* label = Text(img->node, name + "Label", text, {0.f, 0.f}, size, fontSize, Color::FromBytes(60, 40, 20));
    label->fontStyle = FontStyle::Bold;
    return button;
}
} // namespace

VideoAdOverlay* VideoAdOverlay::Show(const std::string& providerName, float seconds, float skipAfter,
                                     std::function<void(bool watched)> onEnd) {
    if (Node* old = Current().Get())
        Node::Destroy(old);
    Node* root = Node::Create(NODE_NAME, Engine::Get().persistentRoot());
    // Anchors at opposite corners with no extra size stretch the root over its whole parent.
    root->anchorMin = {0.f, 0.f};
    root->anchorMax = {1.f, 1.f};
    root->sizeDelta = {0.f, 0.f};
    root->sortingOrder = SORTING_ORDER;
    Image* dim = root->AddComponent<Image>();
    dim->color = Color(0.f, 0.f, 0.f, 0.85f); // also swallows taps meant for the screen below
    Picture(root, "Video", "UI/Ad/video_bg", {0.f, 60.f}, {560.f, 900.f});
    Text(root, "LabelProvider", "광고 · " + providerName, {0.f, 470.f}, {560.f, 60.f}, 30,
         Color::FromBytes(220, 220, 240));
    auto* self = root->AddComponent<VideoAdOverlay>();
    self->countdown_ = Text(root, "LabelCountdown", "", {0.f, -300.f}, {560.f, 80.f}, 44, Color::White());
    TextButton(root, "BtnAdClose", "UI/Ad/btn_close", "X", {300.f, 580.f}, {80.f, 80.f}, 40,
               [self] { self->Close(); });
    // A negative length counts as zero; such a video ends as watched on its first Update.
    self->left_ = std::max(0.f, seconds);
    self->skipAfter_ = skipAfter;
    self->onEnd_ = std::move(onEnd);
    self->countdown_->SetText(std::to_string(static_cast<int>(std::ceil(self->left_))) + "초 후 보상");
    Current() = NodeRef(root);
    return self;
}

bool VideoAdOverlay::IsShowing() { return Current().Get() != nullptr; }

// Time still left means the video was not watched. Once time is out, Update ends it without a tap.
void VideoAdOverlay::Close() { Finish(left_ <= 0.f); }

void VideoAdOverlay::Update(float) {
    if (ended_)
        return;
    // Videos run in real time: the game may be in slow motion behind them.
    float dt = Time::unscaledDeltaTime;
    shown_ += dt;
    left_ -= dt;
    // The automatic skip needs time left, so a video shorter than the skip time counts as watched.
    // With 3 s and a skip at 0.5 s, it ends unwatched on the first frame where shown_ reaches 0.5.
    if (skipAfter_ >= 0.f && shown_ >= skipAfter_ && left_ > 0.f) {
        Finish(false);
        return;
    }
    if (left_ <= 0.f) {
        Finish(true);
        return;
    }
    // Rounded up, so 2.4 s left shows 3 and the text does not reach 0 while time remains.
    countdown_->SetText(std::to_string(static_cast<int>(std::ceil(left_))) + "초 후 보상");
}

void VideoAdOverlay::Finish(bool watched) {
    if (ended_)
        return;
    // Set first, so a further tap or Update before the node is gone does nothing.
    ended_ = true;
    // Moved to a local because destroying the node may take this object with it; nothing after
    // Destroy touches a member.
    auto onEnd = std::move(onEnd_);
    Node::Destroy(node);
    if (onEnd)
        onEnd(watched);
}

} // namespace hero
