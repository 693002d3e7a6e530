#pragma once
#include <memory>
#include <string>

#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"

namespace hero {

// A picture loaded by resource path. The engine knows its size from the PNG header; backends
// load the pixels from `file` themselves and may keep them in `backendData`.
struct Sprite {
    std::string path;   // resource path, e.g. "UI/Common/icon_gold"
    std::string file;   // absolute file name of the PNG
    int width = 0;      // pixels
    int height = 0;
    Rect rect;          // the sprite's area in its texture, pixels
    Vector2 pivot{0.5f, 0.5f}; // normalised
    mutable std::shared_ptr<void> backendData;
};

} // namespace hero
