#pragma once
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/engine/Resources.h"

namespace hero {

struct Sprite;

// Sprites looked up by id, remembered by their resource path rather than by pointer: the engine
// may drop its resources (a reset between scenes or tests) while the tables live on, and a
// remembered path just loads again where a pointer would dangle.
template <class K>
class SpriteCache {
public:
    // Whether anything (a sprite or a remembered miss) is cached under the key.
    bool Contains(const K& key) const { return paths.count(key) != 0; }
    // The cached sprite (null for a remembered miss), or nullopt when nothing is cached.
    std::optional<const Sprite*> Find(const K& key) const {
        auto it = paths.find(key);
        if (it == paths.end())
            return std::nullopt;
        return it->second.empty() ? nullptr : Resources::LoadSprite(it->second);
    }
    // Remembers the sprite loaded for the key (null remembers a miss).
    void Put(const K& key, const Sprite* sprite, const std::string& path) { paths[key] = sprite ? path : std::string(); }
    // Loads the path once and remembers the result, misses included.
    const Sprite* Load(const K& key, const std::string& path) {
        if (auto cached = Find(key))
            return *cached;
        const Sprite* sprite = Resources::LoadSprite(path);
        Put(key, sprite, path);
        return sprite;
    }
    // Loads the path; only a found sprite is remembered, so a miss is tried again next time.
    const Sprite* LoadFound(const K& key, const std::string& path) {
        if (auto cached = Find(key))
            return *cached;
        const Sprite* sprite = Resources::LoadSprite(path);
        if (sprite)
            Put(key, sprite, path);
        return sprite;
    }
    size_t Size() const { return paths.size(); }
    void Clear() { paths.clear(); }

private:
    std::unordered_map<K, std::string> paths;
};

} // namespace hero
