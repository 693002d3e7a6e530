/*
 * Turns raw pointer, key, touch, text and scroll events into state that game code can poll for one
 * frame. Feed calls write into a single shared State and the getters read it. BeginFrame must run
 * before a frame's events are fed, since it clears the down and up flags, text and scroll of the
 * previous frame. Held buttons, held keys and the pointer position carry over.
 */
#include "platform/engine/Input.h"

#include <array>

namespace hero {
namespace {

constexpr int BUTTONS = 3;
// Sized from the last enumerator: S is 17, so there are 18 slots. A key added after S must replace
// it here, or KeyIndex would reach past the array.
constexpr int KEYS = static_cast<int>(KeyCode::S) + 1;

struct ButtonState {
    bool held = false;
    bool down = false;
    bool up = false;
    bool releaseNextFrame = false;
};

struct State {
    std::array<ButtonState, BUTTONS> buttons{};
    std::array<ButtonState, KEYS> keys{};
    Vector2 position{};
    std::vector<Touch> touches;
    std::string text;
    Vector2 scroll{};
};

State& S() {
    static State s;
    return s;
}

// A repeated press of something already held does not raise down again. It also withdraws a
// postponed release, so press, release, press within one frame stays held.
void Press(ButtonState& b) {
    if (!b.held)
        b.down = true;
    b.held = true;
    b.releaseNextFrame = false;
}

// A release without a matching press is ignored, so up always follows a press.
void Release(ButtonState& b) {
    if (!b.held)
        return;
    if (b.down) {
        // Pressed this very frame: let the press be seen before the release.
        b.releaseNextFrame = true;
        return;
    }
    b.held = false;
    b.up = true;
}

// Completes a postponed release. For a tap pressed and released in frame 1, frame 1 shows down and
// held, frame 2 shows only up, and frame 3 shows nothing.
void NewFrame(ButtonState& b) {
    b.down = false;
    b.up = false;
    if (b.releaseNextFrame) {
        b.releaseNextFrame = false;
        b.held = false;
        b.up = true;
    }
}

int KeyIndex(KeyCode k) { return static_cast<int>(k); }
bool ValidButton(int b) { return b >= 0 && b < BUTTONS; }

} // namespace

bool Input::GetMouseButtonDown(int button) { return ValidButton(button) && S().buttons[button].down; }
bool Input::GetMouseButton(int button) { return ValidButton(button) && S().buttons[button].held; }
bool Input::GetMouseButtonUp(int button) { return ValidButton(button) && S().buttons[button].up; }
Vector2 Input::mousePosition() { return S().position; }
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int index) {
    // An index out of range yields a default Touch, whose phase is Began, so callers should check
    // touchCount first.
    if (index < 0 || index >= touchCount())
        return {};
    return S().touches[static_cast<size_t>(index)];
}
bool Input::GetKeyDown(KeyCode key) { return S().keys[KeyIndex(key)].down; }
bool Input::GetKey(KeyCode key) { return S().keys[KeyIndex(key)].held; }
bool Input::GetKeyUp(KeyCode key) { return S().keys[KeyIndex(key)].up; }
// The reference points at the live buffer, which the next BeginFrame empties; copy the text to
// keep it longer.
const std::string& Input::inputString() { return S().text; }
Vector2 Input::mouseScrollDelta() { return S().scroll; }

void Input::FeedPointerDown(Vector2 screenPos, int button) {
    // The position is updated even when the button number is out of range and the press itself is
    // dropped.
    S().position = screenPos;
    if (ValidButton(button))
        Press(S().buttons[button]);
}

void Input::FeedPointerUp(Vector2 screenPos, int button) {
    S().position = screenPos;
    if (ValidButton(button))
        Release(S().buttons[button]);
}

void Input::FeedPointerMove(Vector2 screenPos) { S().position = screenPos; }
// Replaces the whole list, so each call must carry every current touch.
void Input::FeedTouches(std::vector<Touch> touches) { S().touches = std::move(touches); }
void Input::FeedKeyDown(KeyCode key) { Press(S().keys[KeyIndex(key)]); }
void Input::FeedKeyUp(KeyCode key) { Release(S().keys[KeyIndex(key)]); }
void Input::FeedText(const std::string& utf8) { S().text += utf8; }
void Input::FeedScroll(Vector2 notches) { S().scroll += notches; }

void Input::BeginFrame() {
    State& s = S();
    for (auto& b : s.buttons)
        NewFrame(b);
    for (auto& k : s.keys)
        NewFrame(k);
    s.text.clear();
    s.scroll = {};
    // Touches that ended are gone next frame; the rest become stationary until moved.
    std::erase_if(s.touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : s.touches)
        t.phase = TouchPhase::Stationary;
}

void Input::Reset() { S() = State{}; }

} // namespace hero
