#pragma once
#include <functional>
#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/Label.h"
#include "platform/engine/Vector2.h"

namespace hero {

class Button;
class Image;
class InputField;
class Node;

// Small builders for the widgets screens are made of, so layouts read as a list of parts.
// Positions are anchored positions relative to the parent's centre unless stretched.
class UIFactory {
public:
    // A plain node of a size at a position.
    static Node* Box(Node* parent, const std::string& name, Vector2 pos, Vector2 size);
    // A node filling its parent.
    static Node* Stretch(Node* parent, const std::string& name);
    // A picture; a missing sprite draws a plain rectangle of the colour.
    static Image* Picture(Node* parent, const std::string& name, const std::string& sprite, Vector2 pos,
                          Vector2 size, Color color = Color::White());
    static Label* Text(Node* parent, const std::string& name, const std::string& text, Vector2 pos, Vector2 size,
                       int fontSize, Color color = Color::White(), TextAnchor alignment = TextAnchor::MiddleCenter);
    // A picture that takes taps, with a centred label child named `name` + "Label" unless
    // `labelName` is given.
    static Button* TextButton(Node* parent, const std::string& name, const std::string& sprite, const std::string& text,
                              Vector2 pos, Vector2 size, int fontSize, std::function<void()> onClick,
                              const std::string& labelName = "");
    // A single-line entry on a white field.
    static InputField* Entry(Node* parent, const std::string& name, Vector2 pos, Vector2 size, int fontSize,
                             const std::string& placeholder);
    // A turning busy indicator.
    static Node* Spinner(Node* parent, const std::string& name, Vector2 pos, float size);
};

} // namespace hero
