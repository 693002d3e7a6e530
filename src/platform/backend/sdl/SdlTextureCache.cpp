#include "platform/backend/sdl/SdlTextureCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/engine/Sprite.h"
#include "platform/log/Log.h"

namespace hero {

SdlTextureCache::SdlTextureCache(SDL_Renderer* r) : renderer(r) {}

SdlTextureCache::~SdlTextureCache() { Clear(); }

void SdlTextureCache::Clear() {
    for (auto& [file, tex] : textures)
        if (tex) SDL_DestroyTexture(tex);
    textures.clear();
}

SDL_Texture* SdlTextureCache::Get(const Sprite& sprite) { return GetFile(sprite.file); }

SDL_Texture* SdlTextureCache::GetFile(const std::string& file) {
    if (file.empty()) return nullptr;
    if (auto it = textures.find(file); it != textures.end()) return it->second;
    SDL_Texture* tex = nullptr;
    if (SDL_Surface* surface = IMG_Load(file.c_str())) {
        tex = SDL_CreateTextureFromSurface(renderer, surface);
        SDL_FreeSurface(surface);
        if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        else Log::Warn("sprite: cannot make a texture of " + file + ": " + SDL_GetError());
    } else {
        Log::Warn("sprite: cannot decode " + file + ": " + IMG_GetError());
    }
    textures[file] = tex;
    return tex;
}

} // namespace hero
