/*
 * Sets an image's fill, size and sprite, leaving the state unchanged when the sprite is missing.
 */
#include "platform/engine/Image.h"

#include <algorithm>

#include "platform/engine/Node.h"
#include "platform/engine/Resources.h"
#include "platform/log/Log.h"

namespace hero {

void Image::SetFillAmount(float value) {
    if (!(value >= 0.f))
        value = 0.f; // NaN too
    fillAmount_ = std::min(value, 1.f);
}

void Image::SetNativeSize() {
    if (!sprite || !node)
        return;
    node->sizeDelta = {sprite->rect.width, sprite->rect.height};
}

bool Image::SetSprite(const std::string& resourcePath) {
    const Sprite* s = Resources::LoadSprite(resourcePath);
    if (!s) {
        Log::Warn("sprite not found: " + resourcePath);
        return false;
    }
    // The image only points at the sprite and does not own it, so the sprite must outlive this
    // use.
    sprite = s;
    return true;
}

} // namespace hero
