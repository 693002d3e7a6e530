#include "platform/backend/sdl/SdlFontCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <tuple>

#include "platform/log/Log.h"

namespace hero {
namespace {

std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string(fallback);
}

bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

} // namespace

SdlFontCache::SdlFontCache()
    : SdlFontCache(EnvOr("HERO_FONT", DEFAULT_REGULAR), EnvOr("HERO_FONT_BOLD", DEFAULT_BOLD)) {}

SdlFontCache::SdlFontCache(std::string regular, std::string bold)
    : regularPath(std::move(regular)), boldPath(std::move(bold)) {}

SdlFontCache::~SdlFontCache() {
    for (auto& [key, font] : fonts)
        if (font) TTF_CloseFont(font);
    fonts.clear();
    if (ownsTtf) TTF_Quit();
}

SdlFontCache& SdlFontCache::Instance() {
    // Leaked on purpose: TTF faces must not be closed after TTF_Quit at static destruction time.
    static SdlFontCache* instance = new SdlFontCache();
    return *instance;
}

bool SdlFontCache::EnsureLoaded() {
    if (tried) return !regularData.empty();
    tried = true;
    if (!TTF_WasInit()) {
        if (TTF_Init() != 0) {
            Log::Error(std::string("font: text rendering unavailable: ") + TTF_GetError());
            return false;
        }
        ownsTtf = true;
    }
    if (!ReadFile(regularPath, regularData)) {
        Log::Error("font: cannot read " + regularPath + "; labels are not drawn (install fonts-nanum)");
        return false;
    }
    if (!ReadFile(boldPath, boldData))
        Log::Warn("font: cannot read " + boldPath + "; bold text is emboldened from the regular face");
    return true;
}

bool SdlFontCache::HasFont() { return EnsureLoaded(); }

TTF_Font* SdlFontCache::Get(int size, bool bold, bool italic) {
    if (!EnsureLoaded()) return nullptr;
    size = std::clamp(size, MIN_SIZE, MAX_SIZE);
    Key key{size, bold, italic};
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;

    const bool useBoldFile = bold && !boldData.empty();
    const auto& data = useBoldFile ? boldData : regularData;
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
    if (!font) {
        Log::Error(std::string("font: cannot open face: ") + TTF_GetError());
    } else {
        int style = TTF_STYLE_NORMAL;
        if (bold && !useBoldFile) style |= TTF_STYLE_BOLD;
        if (italic) style |= TTF_STYLE_ITALIC;
        TTF_SetFontStyle(font, style);
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    }
    fonts[key] = font;
    return font;
}

} // namespace hero
