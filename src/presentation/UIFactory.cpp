/*
 * Builds interface widgets from nodes and components. Box is the base of Picture and Text, and
 * TextButton, Entry and Spinner each start from a Picture. Pictures and labels ignore taps unless
 * a builder switches them on. Most builders return the component, whose node member leads to the
 * node.
 */
#include "presentation/UIFactory.h"

#include "platform/engine/Animator.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Node.h"

namespace hero {

Node* UIFactory::Box(Node* parent, const std::string& name, Vector2 pos, Vector2 size) {
    Node* n = Node::Create(name, parent);
    n->anchoredPosition = pos;
    n->sizeDelta = size;
    return n;
}

Node* UIFactory::Stretch(Node* parent, const std::string& name) {
    Node* n = Node::Create(name, parent);
    // Anchors in opposite corners make sizeDelta an addition to the parent's size, so zero means
    // exactly as large, also after the parent is resized.
    n->anchorMin = {0.f, 0.f};
    n->anchorMax = {1.f, 1.f};
    n->sizeDelta = {0.f, 0.f};
    return n;
}

Image* UIFactory::Picture(Node* parent, const std::string& name, const std::string& sprite, Vector2 pos, Vector2 size,
                          Color color) {
    Node* n = Box(parent, name, pos, size);
    auto* img = n->AddComponent<Image>();
    img->color = color;
    // Otherwise a decorative picture lying over a button would catch its taps.
    img->raycastTarget = false;
    if (!sprite.empty())
        img->SetSprite(sprite);
    return img;
}

Label* UIFactory::Text(Node* parent, const std::string& name, const std::string& text, Vector2 pos, Vector2 size,
                       int fontSize, Color color, TextAnchor alignment) {
    Node* n = Box(parent, name, pos, size);
    auto* label = n->AddComponent<Label>();
    label->fontSize = fontSize;
    label->color = color;
    label->alignment = alignment;
    label->raycastTarget = false;
    label->SetText(text);
    return label;
}

Button* UIFactory::TextButton(Node* parent, const std::string& name, const std::string& sprite, const std::string& text,
                              Vector2 pos, Vector2 size, int fontSize, std::function<void()> onClick,
                              const std::string& labelName) {
    Image* img = Picture(parent, name, sprite, pos, size);
    // Picture switched taps off. The label on top keeps them off, so a tap on the text still
    // reaches this picture.
    img->raycastTarget = true;
    auto* button = img->node->AddComponent<Button>();
    button->onClick = std::move(onClick);
    Label* label = Text(img->node, labelName.empty() ? name + "Label" : labelName, text, {0.f, 0.f}, size, fontSize,
                        Color::FromBytes(60, 40, 20));
    label->fontStyle = FontStyle::Bold;
    return button;
}

InputField* UIFactory::Entry(Node* parent, const std::string& name, Vector2 pos, Vector2 size, int fontSize,
                             const std::string& placeholder) {
    Image* bg = Picture(parent, name, "UI/Common/input_bg", pos, size);
    bg->raycastTarget = true;
    auto* field = bg->node->AddComponent<InputField>();
    // The text box is centred and 24 narrower than the field, which leaves 12 free on each side: a
    // 300 wide field gets 276 of text.
    Label* text = Text(bg->node, "Text", "", {0.f, 0.f}, {size.x - 24.f, size.y}, fontSize, Color::FromBytes(40, 40, 50),
                       TextAnchor::MiddleLeft);
    text->richText = false; // what the player types is shown as typed
    // Same rectangle and alignment as the text, so the hint stands where typing will begin.
    Label* hint = Text(bg->node, "Placeholder", placeholder, {0.f, 0.f}, {size.x - 24.f, size.y}, fontSize,
                       Color::FromBytes(150, 150, 160), TextAnchor::MiddleLeft);
    field->textComponent = text;
    field->placeholder = hint;
    return field;
}

Node* UIFactory::Spinner(Node* parent, const std::string& name, Vector2 pos, float size) {
    Image* img = Picture(parent, name, "UI/Common/indicator", pos, {size, size});
    auto* ani = img->node->AddComponent<Animator>();
    AnimationClip spin;
    spin.name = "Spin";
    spin.length = 1.f;
    spin.loop = true;
    // The angle comes from the clip time and is not added up: 0.25 s gives -90 degrees, a quarter
    // turn clockwise. At 1 s it is a full turn, so the loop shows no jump.
    spin.sample = [](Node& n, float t) { n.localRotation = -360.f * t; };
    ani->AddClip(std::move(spin));
    ani->playOnStart = "Spin";
    // Keeps the indicator turning while game time is slowed or paused.
    ani->useUnscaledTime = true;
    return img->node;
}

} // namespace hero
