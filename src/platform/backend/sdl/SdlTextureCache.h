#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;

namespace hero {

struct Sprite;

// Textures of sprite files for one renderer, decoded on first draw and kept by file name.
// A file that cannot be decoded is remembered as missing so it is reported once, not every frame.
class SdlTextureCache {
public:
    explicit SdlTextureCache(SDL_Renderer* renderer);
    ~SdlTextureCache();
    SdlTextureCache(const SdlTextureCache&) = delete;
    SdlTextureCache& operator=(const SdlTextureCache&) = delete;

    // nullptr when the sprite has no file or it does not decode.
    SDL_Texture* Get(const Sprite& sprite);
    SDL_Texture* GetFile(const std::string& file);
    void Clear();

private:
    SDL_Renderer* renderer;
    std::unordered_map<std::string, SDL_Texture*> textures;
};

} // namespace hero
