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

// Builds a screen's layout in its own file, apart from the controller: named panels, labels,
// buttons, pictures and entries in the 720x1280 portrait UI units, positions from the parent's
// centre (y up). A builder is a cheap handle on one parent; Panel() returns one on the new child.
//
//     LayoutBuilder ui(&root);
//     LayoutBuilder box = ui.Picture("NicknamePanel", "UI/Common/popup_bg", {0, 60}, {620, 480}).Panel();
//     box.Text("NicknameTitle", "히어로 이름 정하기", {0, 170}, {560, 60}, 38);
//     box.Button("BtnInputNickname", "UI/Common/button_yellow", "확인", {0, -140}, {260, 96}, 36);
class LayoutBuilder {
public:
    static constexpr float UI_WIDTH = 720.f;
    static constexpr float UI_HEIGHT = 1280.f;

    // A picture whose node can carry children.
    struct PictureRef {
        Image* image;
        LayoutBuilder Panel() const;
    };

    explicit LayoutBuilder(Node* parent) : parent_(parent) {}
    Node* node() const { return parent_; }

    // A named area of a size at a position.
    LayoutBuilder Panel(const std::string& name, Vector2 pos, Vector2 size) const;
    // A named area filling this one (screens, layers, modal windows).
    LayoutBuilder Fill(const std::string& name) const;
    // A dimming backdrop on this node that takes every tap while it shows.
    Image* Dim(float alpha) const;
    // A picture; a missing sprite draws a plain rectangle of `color`. With taps on it swallows
    // touches (a window's panel).
    PictureRef Picture(const std::string& name, const std::string& sprite, Vector2 pos, Vector2 size,
                       Color color = Color::White()) const;
    PictureRef Window(const std::string& name, const std::string& sprite, Vector2 pos, Vector2 size) const;
    // A label of the game's own text (markup honoured).
    Label* Text(const std::string& name, const std::string& text, Vector2 pos, Vector2 size, int fontSize,
                Color color = Color::White(), TextAnchor alignment = TextAnchor::MiddleCenter) const;
    // A label for text a player typed or a server sent: drawn as given, never as markup.
    Label* UserText(const std::string& name, Vector2 pos, Vector2 size, int fontSize, Color color = Color::White(),
                    TextAnchor alignment = TextAnchor::MiddleCenter) const;
    // A picture button with a centred label named `name` + "Label" (or `labelName`).
    Button* TextButton(const std::string& name, const std::string& sprite, const std::string& text, Vector2 pos,
                       Vector2 size, int fontSize, std::function<void()> onClick = {},
                       const std::string& labelName = "") const;
    // A single-line entry; what is typed shows as typed.
    InputField* Entry(const std::string& name, Vector2 pos, Vector2 size, int fontSize,
                      const std::string& placeholder) const;
    Node* Spinner(const std::string& name, Vector2 pos, float size) const;

private:
    Node* parent_;
};

} // namespace hero
