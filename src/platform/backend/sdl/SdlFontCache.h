#pragma once
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace hero {

// TrueType faces by pixel size and weight, opened on first use from one in-memory copy of each
// font file. Without a usable font every lookup returns nullptr and text measures by estimate.
class SdlFontCache {
public:
    static constexpr const char* DEFAULT_REGULAR = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
    static constexpr const char* DEFAULT_BOLD = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf";
    // Faces for what the UI font lacks: rare Hangul and other CJK characters, then emoji.
    static constexpr const char* FALLBACK_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    static constexpr const char* FALLBACK_CJK_BOLD = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";
    static constexpr const char* FALLBACK_EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
    static constexpr int FACE_UI = 0;
    static constexpr int FACE_CJK = 1;
    static constexpr int FACE_EMOJI = 2;
    static constexpr int MIN_SIZE = 1;
    static constexpr int MAX_SIZE = 400;

    // Paths come from HERO_FONT / HERO_FONT_BOLD when set, else the defaults above.
    SdlFontCache();
    SdlFontCache(std::string regularPath, std::string boldPath);
    ~SdlFontCache();
    SdlFontCache(const SdlFontCache&) = delete;
    SdlFontCache& operator=(const SdlFontCache&) = delete;

    // The shared instance used by measurement and every renderer.
    static SdlFontCache& Instance();

    TTF_Font* Get(int size, bool bold, bool italic, int face = FACE_UI);
    bool HasFont();
    // The first face with a glyph for the character (the UI face when none has one).
    int FaceFor(char32_t codePoint);
    // Whether any face has a glyph for it.
    bool CanDraw(char32_t codePoint);
    // A face of fixed-size colour pictures (the emoji face): drawn at its own size, then scaled.
    static bool IsBitmapFace(int face) { return face == FACE_EMOJI; }

private:
    bool EnsureLoaded();

    std::string regularPath;
    std::string boldPath;
    bool tried = false;
    bool ownsTtf = false;
    std::vector<unsigned char> regularData;
    std::vector<unsigned char> boldData;
    struct Key {
        int size;
        bool bold;
        bool italic;
        int face;
        bool operator<(const Key& o) const {
            return std::tie(size, bold, italic, face) < std::tie(o.size, o.bold, o.italic, o.face);
        }
    };
    std::map<Key, TTF_Font*> fonts;
    std::unordered_map<char32_t, int> faceOf;
    bool HasGlyph(TTF_Font* font, char32_t codePoint) const;
};

} // namespace hero
