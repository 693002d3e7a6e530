#pragma once
#include <optional>
#include <string>

#include "platform/engine/AudioClip.h"
#include "platform/engine/Sprite.h"

namespace hero {

// Assets by resource path under the assets root: "UI/Common/icon_gold" is
// <root>/UI/Common/icon_gold.png. Loaded on first request and cached (misses too); the result
// stays valid until ClearCache. Paths that try to leave the root ("..", absolute) are refused.
class Resources {
public:
    static const Sprite* LoadSprite(const std::string& path);
    // .wav first, then .ogg.
    static const AudioClip* LoadAudioClip(const std::string& path);
    // Text files: the path as given, else with .txt, .json or .bytes added.
    static std::optional<std::string> LoadText(const std::string& path);

    // Default: HERO_SOURCE_DIR "/assets" when compiled in, else "assets".
    static void SetAssetsRoot(const std::string& root);
    static const std::string& assetsRoot();
    // Absolute file for a resource path with one of the extensions, or empty when none exists.
    static std::string Resolve(const std::string& path, const char* const* extensions, int count);
    static void ClearCache();
};

} // namespace hero
