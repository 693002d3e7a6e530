#pragma once
#include <map>
#include <memory>
#include <string>
#include <tuple>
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

    TTF_Font* Get(int size, bool bold, bool italic);
    bool HasFont();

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
        bool operator<(const Key& o) const {
            return std::tie(size, bold, italic) < std::tie(o.size, o.bold, o.italic);
        }
    };
    std::map<Key, TTF_Font*> fonts;
};

} // namespace hero
