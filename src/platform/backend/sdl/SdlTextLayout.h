#pragma once
#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/RichText.h"

struct SDL_Surface;
struct SDL_Color;
typedef struct _TTF_Font TTF_Font;

namespace hero {

class SdlFontCache;

enum class SdlHAlign { Left, Center, Right };

// Styled runs broken into lines: words wrap at spaces within a width, a word wider than the
// width breaks between characters, and "\n" always starts a new line.
class SdlTextLayout {
public:
    struct Piece {
        std::string text;
        int size = 0;
        Color color;
        bool bold = false;
        bool italic = false;
        float x = 0.f;      // from the line's left edge
        float width = 0.f;
    };
    struct Line {
        std::vector<Piece> pieces;
        float width = 0.f;
        float top = 0.f;     // from the block's top edge
        float height = 0.f;
        float ascent = 0.f;
    };

    // maxWidth <= 0 lays out without wrapping.
    static SdlTextLayout Build(SdlFontCache& fonts, const std::vector<TextRun>& runs, float maxWidth,
                               int baseSize, float lineSpacing = 1.f);

    // Width of one line of plain text, each character drawn by the first face that has it.
    static float TextWidth(SdlFontCache& fonts, const std::string& text, int size, bool bold, bool italic);

    // Width of the text as a single unwrapped block (the widest line when it holds "\n").
    static float MeasureWidth(SdlFontCache& fonts, const std::vector<TextRun>& runs, int baseSize);

    // ARGB8888 surface of the whole block with every line aligned within it, or nullptr when
    // there is nothing to draw or no font. The caller frees it.
    SDL_Surface* Rasterize(SdlFontCache& fonts, SdlHAlign align) const;

    const std::vector<Line>& Lines() const { return lines; }
    float Width() const { return width; }
    float Height() const { return height; }

private:
    static void DrawStretch(TTF_Font* font, int face, const std::string& text, SDL_Color c, int size, SDL_Surface* block,
                            float x, float baseline, int uiAscent);
    std::vector<Line> lines;
    float width = 0.f;
    float height = 0.f;
};

} // namespace hero
