#pragma once
#include <string>
#include <vector>

#include "platform/engine/Vector2.h"

namespace hero {

// The digit keys run the showcase's switches and the hub's tabs; S is the fights' super power.
enum class KeyCode {
    Escape, Return, Backspace, Space, Tab, Left, Right, Up, Down, F1, Alpha1, Alpha2, Alpha3, F12,
    Alpha4, Alpha5, F11, S
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position; // screen space, y-down
    TouchPhase phase = TouchPhase::Began;
};

// Input state of the current frame. Backends feed events between Engine frames with the Feed*
// operations; game code reads it. Positions are logical screen coordinates (720x1280, origin at the
// top-left, y down). The primary pointer is mouse button 0 (a desktop mouse or a scripted tap).
class Input {
public:
    // Primary pointer.
    static bool GetMouseButtonDown(int button = 0); // went down this frame
    static bool GetMouseButton(int button = 0);     // held
    static bool GetMouseButtonUp(int button = 0);   // went up this frame
    static Vector2 mousePosition();

    // Touches (phones; the desktop backends leave this empty).
    static int touchCount();
    static Touch GetTouch(int index);

    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    // Back key on phones, Escape on desktop.
    static bool GetBackDown() { return GetKeyDown(KeyCode::Escape); }

    // Text typed this frame (UTF-8), already delivered to the focused input field.
    static const std::string& inputString();

    // Mouse wheel (or a trackpad's two-finger scroll) this frame, in wheel notches: y > 0 away
    // from the player (towards the top of a list), x > 0 to the right. Fractions come from
    // trackpads.
    static Vector2 mouseScrollDelta();
    // Space or Return pressed this frame: the keyboard's tap on a fighting or training field.
    static bool GetFieldKeyDown() { return GetKeyDown(KeyCode::Space) || GetKeyDown(KeyCode::Return); }

    // ---- fed by backends ----
    // A pointer button event at a screen position; a press and release in the same frame are kept
    // apart (the release is held back to the next frame) so every press is seen.
    static void FeedPointerDown(Vector2 screenPos, int button = 0);
    static void FeedPointerUp(Vector2 screenPos, int button = 0);
    static void FeedPointerMove(Vector2 screenPos);
    static void FeedTouches(std::vector<Touch> touches);
    static void FeedKeyDown(KeyCode key);
    static void FeedKeyUp(KeyCode key);
    static void FeedText(const std::string& utf8);
    // A wheel movement at the pointer's position (which FeedPointerMove keeps); movements of one
    // frame add up.
    static void FeedScroll(Vector2 notches);
    // Clears the per-frame flags; called by the engine at the start of a frame.
    static void BeginFrame();
    static void Reset();
};

} // namespace hero
