#pragma once
#include "platform/engine/Graphic.h"
#include "platform/engine/Sprite.h"

namespace hero {

// A picture in the node's rect; without a sprite, a plain rectangle of its colour.
class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;

    const Sprite* sprite = nullptr;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    bool fillClockwise = true;
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1.
    void SetFillAmount(float value);
    // Resizes the node to the sprite's pixel size (no-op without a sprite).
    void SetNativeSize();
    // Loads the sprite by resource path; keeps the old sprite and logs when missing. Returns success.
    bool SetSprite(const std::string& resourcePath);

private:
    float fillAmount_ = 1.f;
};

} // namespace hero
