#pragma once
#include "platform/engine/Vector2.h"

namespace hero {

// The UI camera maps world space (y-up canvas) onto the logical screen (y-down). The main camera
// carries the scene view settings that game code tweaks (field of view during slow motion).
class Camera {
public:
    static constexpr float SCREEN_WIDTH = 720.f;
    static constexpr float SCREEN_HEIGHT = 1280.f;

    float fieldOfView = 60.f;
    float orthographicSize = 640.f;
    Vector2 position{};

    Vector2 WorldToScreenPoint(Vector2 world) const { return {world.x - position.x, SCREEN_HEIGHT - (world.y - position.y)}; }
    Vector2 ScreenToWorldPoint(Vector2 screen) const { return {screen.x + position.x, SCREEN_HEIGHT - screen.y + position.y}; }

    // Engine-owned cameras; valid until the engine is reset.
    static Camera* main();
    static Camera* ui();
};

} // namespace hero
