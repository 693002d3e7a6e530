#pragma once

namespace hero {

class Node;

// Start-up screen used until the real title scene is registered: the game name, a prompt and a
// button, so the runner and screenshots have something to show.
class PlaceholderScene {
public:
    static void Build(Node& root);
    static constexpr const char* PROMPT = "화면을 터치하세요";
    static constexpr const char* BUTTON_TEXT = "시작";
    static constexpr const char* PRESSED_TEXT = "준비 중입니다";
};

} // namespace hero
