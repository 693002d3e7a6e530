/*
 * Opens SDL_ttf faces on demand and finds, for a character, which of three faces can draw it. Get
 * has EnsureLoaded start SDL_ttf and read the regular and bold files into memory once, then opens
 * a face per size and style and keeps it until destruction. FaceFor probes the faces through Get
 * and remembers its choice, and CanDraw builds on that. Without the regular file Get hands out
 * nothing, fallback faces included.
 */
#include "platform/backend/sdl/SdlFontCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <tuple>

#include "platform/log/Log.h"
#include "platform/text/Utf8.h"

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

// Faces are closed before TTF_Quit, and the font data they read from is freed only after this body
// has run.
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
    // One attempt only: after a failure later calls return false without logging again, since
    // regularData stayed empty.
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
    // A missing bold file is not a failure: boldData stays empty and Get emboldens the regular
    // face.
    if (!ReadFile(boldPath, boldData))
        Log::Warn("font: cannot read " + boldPath + "; bold text is emboldened from the regular face");
    return true;
}

bool SdlFontCache::HasFont() { return EnsureLoaded(); }

TTF_Font* SdlFontCache::Get(int size, bool bold, bool italic, int face) {
    if (!EnsureLoaded()) return nullptr;
    // Clamped before the key is built, so all sizes above MAX_SIZE share one entry.
    size = std::clamp(size, MIN_SIZE, MAX_SIZE);
    // The emoji face has one picture size: every size shares it.
    Key key{IsBitmapFace(face) ? 0 : size, IsBitmapFace(face) ? false : bold, IsBitmapFace(face) ? false : italic, face};
    // A stored null counts as a hit, so a face that failed to open is not tried or logged again.
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;

    TTF_Font* font = nullptr;
    bool styledByFile = false;
    if (face == FACE_UI) {
        styledByFile = bold && !boldData.empty();
        const auto& data = styledByFile ? boldData : regularData;
        // SDL does not copy this memory, so the buffer must stay unchanged while the font is open.
        // The 1 below makes SDL_ttf free rw.
        SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
        font = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
        if (!font) Log::Error(std::string("font: cannot open face: ") + TTF_GetError());
    } else if (face == FACE_CJK) {
        styledByFile = bold;
        font = TTF_OpenFontIndex(bold ? FALLBACK_CJK_BOLD : FALLBACK_CJK, size, 0);
        if (!font && bold) {
            styledByFile = false;
            font = TTF_OpenFontIndex(FALLBACK_CJK, size, 0);
        }
    } else if (face == FACE_EMOJI) {
        // Keeps synthetic bold off the shared entry, where the first caller's style would stick
        // for everyone.
        styledByFile = true;
        font = TTF_OpenFont(FALLBACK_EMOJI, 109);
    }
    if (!font && face != FACE_UI)
        Log::Warn("font: no fallback face " + std::to_string(face) + " (install fonts-noto-cjk, fonts-noto-color-emoji)");
    if (font) {
        int style = TTF_STYLE_NORMAL;
        if (bold && !styledByFile) style |= TTF_STYLE_BOLD;
        if (italic && !IsBitmapFace(face)) style |= TTF_STYLE_ITALIC;
        TTF_SetFontStyle(font, style);
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    }
    fonts[key] = font;
    return font;
}

bool SdlFontCache::HasGlyph(TTF_Font* font, char32_t codePoint) const {
    if (!font) return false;
#if SDL_TTF_VERSION_ATLEAST(2, 0, 18)
    return TTF_GlyphIsProvided32(font, static_cast<Uint32>(codePoint)) != 0;
#else
    // The range test comes first because the cast would cut U+1F600 down to 0xF600, a different
    // character.
    return codePoint <= 0xFFFF && TTF_GlyphIsProvided(font, static_cast<Uint16>(codePoint)) != 0;
#endif
}

int SdlFontCache::FaceFor(char32_t codePoint) {
    if (codePoint < 0x80) return FACE_UI;
    if (auto it = faceOf.find(codePoint); it != faceOf.end()) return it->second;
    int face = FACE_UI;
    // Emoji first for pictographs: the CJK face has plain outlines of a few of them.
    const int order[] = {FACE_UI, FACE_EMOJI, FACE_CJK};
    const int orderText[] = {FACE_UI, FACE_CJK, FACE_EMOJI};
    const bool pictograph = utf8::IsPictograph(codePoint);
    // Probing the plain face at one size lets the remembered answer serve every size and style.
    for (int f : pictograph ? order : orderText)
        if (HasGlyph(Get(28, false, false, f), codePoint)) {
            face = f;
            break;
        }
    faceOf[codePoint] = face;
    return face;
}

bool SdlFontCache::CanDraw(char32_t codePoint) {
    if (codePoint < 0x80) return true;
    const int face = FaceFor(codePoint);
    // FaceFor also returns FACE_UI when no face has the character, so the glyph itself is checked
    // here.
    return HasGlyph(Get(28, false, false, face), codePoint);
}

} // namespace hero
