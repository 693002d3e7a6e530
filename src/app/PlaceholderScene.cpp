/*
 * Builds a static start screen out of nodes: a background filling the root, and under it a title,
 * a prompt, an empty status line and a button. Its one behaviour is the click handler, which
 * writes into the status label.
 */
#include "app/PlaceholderScene.h"

#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"

namespace hero {
namespace {

// Anchors on opposite corners plus a zero size delta make the node take its parent's whole area.
Node* Stretch(Node* n) {
    n->anchorMin = {0.f, 0.f};
    n->anchorMax = {1.f, 1.f};
    n->sizeDelta = {0.f, 0.f};
    return n;
}

Label* AddLabel(Node& parent, const char* name, const std::string& text, int size, Vector2 pos, Vector2 box) {
    Node* n = parent.AddChild(name);
    n->anchoredPosition = pos;
    n->sizeDelta = box;
    auto* l = n->AddComponent<Label>();
    l->SetText(text);
    l->fontSize = size;
    // The button's caption covers the button completely, so it must let taps through to it.
    l->raycastTarget = false;
    return l;
}

} // namespace

void PlaceholderScene::Build(Node& root) {
    Node* bg = Stretch(root.AddChild("Background"));
    bg->AddComponent<Image>()->color = Color::FromBytes(24, 32, 58);

    Label* title = AddLabel(*bg, "Title", "Hero", 120, {0.f, 260.f}, {640.f, 160.f});
    title->fontStyle = FontStyle::Bold;
    title->color = Color::FromBytes(255, 214, 90);
    AddLabel(*bg, "Prompt", PROMPT, 40, {0.f, 40.f}, {640.f, 60.f});
    Label* status = AddLabel(*bg, "Status", "", 32, {0.f, -300.f}, {640.f, 50.f});

    Node* btn = bg->AddChild("BtnStart");
    btn->anchoredPosition = {0.f, -160.f};
    btn->sizeDelta = {300.f, 100.f};
    btn->AddComponent<Image>()->color = Color::FromBytes(70, 140, 220);
    AddLabel(*btn, "Text", BUTTON_TEXT, 40, {0.f, 0.f}, {300.f, 100.f});
    // The handler keeps a plain pointer, so the status label must live as long as the button.
    btn->AddComponent<Button>()->onClick = [status] { status->SetText(PRESSED_TEXT); };
}

} // namespace hero
