/*
 * Turns styled text runs into positioned lines, and those lines into one ARGB8888 surface. Build
 * cuts the runs into words, spaces and newlines, measures them and fills lines greedily; a second
 * pass then gives each piece its x and each line its top, height and ascent. Rasterize walks the
 * finished lines and draws them. Measuring and drawing split text by face in the same way, so the
 * pen lands where the layout reserved room. A layout keeps sizes and styles but no font pointers,
 * so drawing asks the font cache for the fonts again.
 */
#include "platform/backend/sdl/SdlTextLayout.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/backend/sdl/SdlFontCache.h"
#include "platform/text/Utf8.h"

namespace hero {
namespace {

// Splits text into its characters; a broken byte stands alone.
std::vector<std::string> Codepoints(const std::string& s) {
    std::vector<std::string> out;
    utf8::CodePoints cps(s);
    for (auto it = cps.begin(); it != cps.end(); ++it)
        out.emplace_back(s.substr(it.offset(), it.length()));
    return out;
}

// Stands in when there is no font or measuring fails: a one-byte character counts 0.55 of the
// size, a longer one the full size. Two ASCII letters and one three-byte character at size 20 give
// 11 + 11 + 20 = 42.
float EstimateWidth(const std::string& text, int size) {
    float w = 0.f;
    for (const auto& cp : Codepoints(text)) w += (cp.size() == 1 ? 0.55f : 1.f) * size;
    return w;
}

// Calls fn(face, stretch) for each stretch of the text one face draws.
template <class F>
void ForEachFace(SdlFontCache& fonts, const std::string& text, F&& fn) {
    // -1 means that no stretch is open yet, so empty text makes no call. A stretch is handed out
    // only when the face changes, which is why the last one needs the call after the loop.
    int face = -1;
    size_t start = 0;
    utf8::CodePoints cps(text);
    for (auto it = cps.begin(); it != cps.end(); ++it) {
        const int f = fonts.FaceFor(*it);
        if (f != face) {
            // If face 0 draws bytes 0 and 1 and face 1 takes over at offset 2, this passes the
            // first two bytes to fn and the next stretch starts at 2.
            if (face >= 0) fn(face, text.substr(start, it.offset() - start));
            face = f;
            start = it.offset();
        }
    }
    if (face >= 0) fn(face, text.substr(start));
}

// The emoji face draws at one large size; its pictures are scaled to sit in a line of text.
float BitmapScale(int size) { return static_cast<float>(size) * 1.1f / 109.f; }

float FaceWidth(SdlFontCache& fonts, int face, const std::string& text, int size, bool bold, bool italic) {
    TTF_Font* font = fonts.Get(size, bold, italic, face);
    int w = 0, h = 0;
    if (!font || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return EstimateWidth(text, size);
    // A bitmap face is measured at its own large size and then scaled. A measured width of 100 at
    // size 20 becomes about 20.18, rounded up to 21.
    return SdlFontCache::IsBitmapFace(face) ? std::ceil(w * BitmapScale(size)) : static_cast<float>(w);
}

// Adds up the stretches measured one by one. Rasterize advances by the same FaceWidth values, so a
// change to one must be made in the other too.
float TextWidth(SdlFontCache& fonts, const std::string& text, int size, bool bold, bool italic) {
    if (text.empty()) return 0.f;
    if (!fonts.HasFont()) return EstimateWidth(text, size);
    float total = 0.f;
    ForEachFace(fonts, text, [&](int face, const std::string& part) { total += FaceWidth(fonts, face, part, size, bold, italic); });
    return total;
}

struct Metrics {
    float height;
    float ascent;
};

// Asks for the font without naming a face, so a fallback or emoji face in the text does not change
// the line height. With no font, size 20 gives a height of 24 and an ascent of 19.
Metrics LineMetrics(SdlFontCache& fonts, int size, bool bold, bool italic) {
    TTF_Font* font = fonts.Get(size, bold, italic);
    if (!font) return {size * 1.2f, size * 0.95f};
    return {static_cast<float>(TTF_FontLineSkip(font)), static_cast<float>(TTF_FontAscent(font))};
}

// The part of a word or of a row of spaces that lies in one run. It holds the run's index, not its
// style, so it means something only next to the runs given to Build.
struct Frag {
    size_t run;
    std::string text;
    float width;
};

enum class ItemKind { Word, Spaces, Newline };

struct Item {
    ItemKind kind;
    std::vector<Frag> frags;
};

// Only these two separate words. Any other character, a no-break space included, becomes part of a
// word.
bool IsSpace(const std::string& cp) { return cp == " " || cp == "\t"; }

// Words may span runs ("a<color=red>b</color>" is one word); spaces and newlines separate them.
std::vector<Item> Tokenize(const std::vector<TextRun>& runs) {
    std::vector<Item> items;
    // Grows the last item while the kind stays the same and opens a new fragment when the run
    // changes. Newlines are never merged, so "\n\n" gives two items and therefore a blank line.
    auto append = [&](ItemKind kind, size_t run, const std::string& cp) {
        if (kind == ItemKind::Newline) {
            items.push_back({kind, {}});
            return;
        }
        if (items.empty() || items.back().kind != kind) items.push_back({kind, {}});
        auto& frags = items.back().frags;
        if (frags.empty() || frags.back().run != run) frags.push_back({run, "", 0.f});
        frags.back().text += cp;
    };
    for (size_t r = 0; r < runs.size(); ++r) {
        for (const auto& cp : Codepoints(runs[r].text)) {
            // Dropped so that "\r\n" counts as one line break and no glyph is drawn for it.
            if (cp == "\r") continue;
            if (cp == "\n") append(ItemKind::Newline, r, cp);
            else append(IsSpace(cp) ? ItemKind::Spaces : ItemKind::Word, r, cp);
        }
    }
    return items;
}

} // namespace

SdlTextLayout SdlTextLayout::Build(SdlFontCache& fonts, const std::vector<TextRun>& runs, float maxWidth,
                                   int baseSize, float lineSpacing) {
    auto runWidth = [&](size_t run, const std::string& text) {
        const auto& r = runs[run];
        return TextWidth(fonts, text, r.fontSize, r.bold, r.italic);
    };

    std::vector<Item> items = Tokenize(runs);
    // Wrapping works with these widths, so they must all be filled in before the line loop starts.
    for (auto& item : items)
        for (auto& f : item.frags) f.width = runWidth(f.run, f.text);

    SdlTextLayout layout;
    // Starts with one line, so empty input still yields a single blank line of the base size's
    // height.
    std::vector<std::vector<Frag>> rawLines(1);
    // Spaces wait here until a word follows them on the same line. Those before a wrap, before
    // "\n" or at the end of the text are never placed, so they add nothing to a line's width or
    // its alignment.
    std::vector<Frag> pendingSpaces;
    float x = 0.f;
    bool wrappedLine = false;
    const bool wrap = maxWidth > 0.f;

    auto newLine = [&](bool byWrap) {
        rawLines.emplace_back();
        pendingSpaces.clear();
        x = 0.f;
        wrappedLine = byWrap;
    };
    auto place = [&](const Frag& f) {
        auto& line = rawLines.back();
        // Neighbouring fragments of one run are joined, so "red", " " and "fox" end up as one
        // piece that is measured and drawn in one go.
        if (!line.empty() && line.back().run == f.run) {
            line.back().text += f.text;
            line.back().width += f.width;
        } else {
            line.push_back(f);
        }
        x += f.width;
    };
    auto flushSpaces = [&]() {
        for (const auto& s : pendingSpaces) place(s);
        pendingSpaces.clear();
    };

    for (const auto& item : items) {
        if (item.kind == ItemKind::Newline) {
            newLine(false);
            continue;
        }
        if (item.kind == ItemKind::Spaces) {
            // Spaces that open the text or follow a "\n" are kept as an indent, placed when the
            // next word arrives.
            if (!(wrappedLine && rawLines.back().empty()))
                pendingSpaces.insert(pendingSpaces.end(), item.frags.begin(), item.frags.end());
            continue;
        }
        float wordW = 0.f, spaceW = 0.f;
        for (const auto& f : item.frags) wordW += f.width;
        for (const auto& s : pendingSpaces) spaceW += s.width;
        // Waiting spaces do not count as content. Without this test an overlong first word would
        // leave an empty line above itself.
        const bool lineHasContent = !rawLines.back().empty();
        // With maxWidth 100, x at 60, a space of 5 and a word of 40, the sum is 105, so the word
        // moves to a new line and starts at 0.
        if (wrap && lineHasContent && x + spaceW + wordW > maxWidth) {
            newLine(true);
            // newLine has just dropped the waiting spaces, so their width must not count in the
            // next test.
            spaceW = 0.f;
        }
        if (wrap && x + spaceW + wordW > maxWidth) {
            // Wider than the whole line: break between characters.
            flushSpaces();
            for (const auto& f : item.frags) {
                for (const auto& cp : Codepoints(f.text)) {
                    float w = runWidth(f.run, cp);
                    // A line takes at least one character even if that is wider than maxWidth.
                    // With maxWidth 100 and ten characters of 13 each, seven fit (91), the eighth
                    // would reach 104, and the word splits 7 and 3.
                    if (!rawLines.back().empty() && x + w > maxWidth) newLine(true);
                    place({f.run, cp, w});
                }
            }
            // The next word carries on behind the last broken-off characters, since x already
            // stands at their end.
            continue;
        }
        flushSpaces();
        for (const auto& f : item.frags) place(f);
    }

    float top = 0.f;
    for (auto& raw : rawLines) {
        Line line;
        line.top = top;
        float px = 0.f;
        for (auto& f : raw) {
            const auto& r = runs[f.run];
            // Measured again as a whole, because joined text can differ from the sum of its
            // fragments through kerning. The final line width comes from these values, not from x.
            Piece p{f.text, r.fontSize, r.color, r.bold, r.italic, px, TextWidth(fonts, f.text, r.fontSize, r.bold, r.italic)};
            px += p.width;
            Metrics m = LineMetrics(fonts, r.fontSize, r.bold, r.italic);
            // The tallest piece sets the height and the largest ascent sets the baseline, so
            // pieces of different sizes stand on one line.
            line.height = std::max(line.height, m.height);
            line.ascent = std::max(line.ascent, m.ascent);
            line.pieces.push_back(std::move(p));
        }
        if (line.pieces.empty()) {
            Metrics m = LineMetrics(fonts, baseSize, false, false);
            line.height = m.height;
            line.ascent = m.ascent;
        }
        line.width = px;
        // Spacing scales only the step to the next line. Three lines of height 20 at spacing 0.8
        // have tops 0, 16 and 32, and the block is 52 high.
        top += line.height * lineSpacing;
        layout.width = std::max(layout.width, line.width);
        layout.lines.push_back(std::move(line));
    }
    // The last line keeps its full height so descenders are not cut by a tight spacing.
    if (!layout.lines.empty()) {
        const auto& last = layout.lines.back();
        layout.height = last.top + last.height;
    }
    return layout;
}

float SdlTextLayout::TextWidth(SdlFontCache& fonts, const std::string& text, int size, bool bold, bool italic) {
    // The hero:: prefix picks the free function above; without it the member would call itself
    // forever.
    return hero::TextWidth(fonts, text, size, bold, italic);
}

float SdlTextLayout::MeasureWidth(SdlFontCache& fonts, const std::vector<TextRun>& runs, int baseSize) {
    return Build(fonts, runs, 0.f, baseSize).Width();
}

namespace {

// Straight-alpha "over" of one ARGB8888 surface onto another at (dx, dy), clipped.
void BlendOver(SDL_Surface* src, SDL_Surface* dst, int dx, int dy) {
    // Reads pixels as 32-bit words through each surface's pitch, so both surfaces must be
    // ARGB8888, and the callers hold the locks.
    for (int y = 0; y < src->h; ++y) {
        int ty = dy + y;
        if (ty < 0 || ty >= dst->h) continue;
        auto* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
        auto* d = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + ty * dst->pitch);
        for (int x = 0; x < src->w; ++x) {
            int tx = dx + x;
            if (tx < 0 || tx >= dst->w) continue;
            Uint32 sp = s[x];
            Uint32 sa = sp >> 24;
            if (sa == 0) continue;
            Uint32 dp = d[tx];
            Uint32 da = dp >> 24;
            // An opaque source hides what lies below and an empty target adds nothing, so both
            // cases are plain copies.
            if (sa == 255 || da == 0) {
                d[tx] = sp;
                continue;
            }
            // oa cannot be zero here because sa is not. A source of alpha 128 over an opaque pixel
            // gives 128 + 255 * 127 / 255 = 255; a channel of 255 over 0 then becomes 255 * 128 /
            // 255 = 128.
            Uint32 oa = sa + da * (255 - sa) / 255;
            auto ch = [&](int shift) {
                Uint32 sc = (sp >> shift) & 0xFF, dc = (dp >> shift) & 0xFF;
                return ((sc * sa + dc * da * (255 - sa) / 255) / oa) & 0xFF;
            };
            d[tx] = (oa << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
        }
    }
}

} // namespace

SDL_Surface* SdlTextLayout::Rasterize(SdlFontCache& fonts, SdlHAlign align) const {
    int w = static_cast<int>(std::ceil(width));
    int h = static_cast<int>(std::ceil(height));
    if (w <= 0 || h <= 0 || !fonts.HasFont()) return nullptr;
    SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!block) return nullptr;
    // Starts fully transparent, so the first glyph on a pixel is copied with its own alpha.
    SDL_FillRect(block, nullptr, 0);
    SDL_LockSurface(block);
    for (const auto& line : lines) {
        float lx = 0.f;
        // Lines are aligned within the block's own width, that of its widest line, not within
        // maxWidth. In a block of 100 a line of 60 starts at 20 when centred and at 40 when set
        // right.
        if (align == SdlHAlign::Center) lx = (width - line.width) * 0.5f;
        else if (align == SdlHAlign::Right) lx = width - line.width;
        for (const auto& p : line.pieces) {
            TTF_Font* uiFont = fonts.Get(p.size, p.bold, p.italic);
            if (!uiFont || p.text.empty()) continue;
            SDL_Color c{Color::ToByte(p.color.r), Color::ToByte(p.color.g), Color::ToByte(p.color.b),
                         Color::ToByte(p.color.a)};
            float px = lx + p.x;
            ForEachFace(fonts, p.text, [&](int face, const std::string& part) {
                const float partWidth = FaceWidth(fonts, face, part, p.size, p.bold, p.italic);
                TTF_Font* font = fonts.Get(p.size, p.bold, p.italic, face);
                if (font)
                    DrawStretch(font, face, part, c, p.size, block, px, line.top + line.ascent, TTF_FontAscent(uiFont));
                // Advances even when the face's font is not there, so the stretches after it keep
                // their places.
                px += partWidth;
            });
        }
    }
    SDL_UnlockSurface(block);
    return block;
}

// Subtracts the font's own ascent from the shared baseline to find the top of the glyphs. If
// rendering fails, the stretch is left blank. The rendered surface belongs to this method and must
// be freed on each way out.
void SdlTextLayout::DrawStretch(TTF_Font* font, int face, const std::string& text, SDL_Color c, int size,
                                SDL_Surface* block, float x, float baseline, int uiAscent) {
    {
        {
            SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, text.c_str(), c);
            if (!glyphs) return;
            if (SdlFontCache::IsBitmapFace(face)) {
                // Scaled down to the line's size, standing on its baseline.
                const float k = BitmapScale(size);
                // At least one pixel, as a tiny size could round to 0 and leave no surface to draw
                // into. A glyph 128 high at size 20 becomes 25.8, so 26.
                const int sw = std::max(1, static_cast<int>(std::lround(glyphs->w * k)));
                const int sh = std::max(1, static_cast<int>(std::lround(glyphs->h * k)));
                SDL_Surface* src = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
                SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 32, SDL_PIXELFORMAT_ARGB8888);
                if (src && small) {
                    // Copies colour and alpha as they are. Blending into the empty surface would
                    // multiply the colour by its alpha, and BlendOver would then darken soft edges
                    // a second time.
                    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
                    SDL_Rect dst{0, 0, sw, sh};
                    SDL_BlitScaled(src, nullptr, small, &dst);
                    SDL_LockSurface(small);
                    const int gy = static_cast<int>(std::lround(baseline - TTF_FontAscent(font) * k));
                    BlendOver(small, block, static_cast<int>(std::lround(x)), gy);
                    SDL_UnlockSurface(small);
                }
                if (src) SDL_FreeSurface(src);
                if (small) SDL_FreeSurface(small);
                SDL_FreeSurface(glyphs);
                return;
            }
            (void)uiAscent;
            SDL_Surface* argb = glyphs->format->format == SDL_PIXELFORMAT_ARGB8888
                                    ? glyphs
                                    : SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
            if (argb) {
                SDL_LockSurface(argb);
                int gx = static_cast<int>(std::lround(x));
                int gy = static_cast<int>(std::lround(baseline - TTF_FontAscent(font)));
                BlendOver(argb, block, gx, gy);
                SDL_UnlockSurface(argb);
                // argb may be glyphs itself when no conversion was needed; freeing both then would
                // free the same surface twice.
                if (argb != glyphs) SDL_FreeSurface(argb);
            }
            SDL_FreeSurface(glyphs);
        }
    }
}

} // namespace hero
