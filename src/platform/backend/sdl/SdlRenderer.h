#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <unordered_set>
#include <vector>

#include "platform/backend/sdl/SdlTextureCache.h"
#include "platform/engine/Color.h"
#include "platform/engine/Label.h"
#include "platform/engine/Rect.h"
#include "platform/engine/Vector2.h"

struct SDL_FRect;
struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace hero {

class Engine;
class Image;
class Node;
class SdlFontCache;

// Draws the engine's node tree with one SDL renderer whose logical size is the 720x1280 canvas.
// Textures of sprites and of rasterised labels are kept between frames; a label is rasterised
// again only when its text, style or wrap width changes.
class SdlRenderer {
public:
    static constexpr int LOGICAL_WIDTH = 720;
    static constexpr int LOGICAL_HEIGHT = 1280;
    // Frames a label texture may go undrawn before it is dropped.
    static constexpr uint64_t LABEL_TEXTURE_TTL = 120;

    // `target` is the surface a software renderer made by SDL_CreateSoftwareRenderer draws on
    // (a window's software renderer finds its own): sprite copies are then blitted straight onto
    // it, which SDL can do run-length encoded, skipping transparent runs instead of blending them.
    SdlRenderer(SDL_Renderer* renderer, SdlFontCache& fonts, SDL_Surface* target = nullptr);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears to the background colour and draws every render root; does not present.
    // With `damage` (canvas units) only that rectangle is cleared and drawn again, the rest of
    // the target kept as it is.
    void Draw(Engine& engine, const SDL_Rect* damage = nullptr);

    // What the picture Draw would make now has changed since the last drawn frame that went
    // through Examine and Commit: nothing, a rectangle of it (canvas units), or all of it.
    struct Change {
        bool any = true;
        bool whole = true;
        int x = 0, y = 0, w = 0, h = 0;
    };
    // Walks the tree as Draw does, drawing nothing (microseconds against the milliseconds of a
    // draw): a digest and the screen bounds of what each node draws, compared with the last
    // committed ones. A change in what is drawn in which order, or in the output, is whole.
    Change Examine(Engine& engine);
    // Whether the target keeps its pixels from one frame to the next (a software renderer's
    // surface), so that a frame may be drawn only where it changed.
    bool KeepsPixels() const { return sprites.blitCopies(); }
    // A rectangle of the canvas in output pixels (inside the letterbox); false when unknown.
    bool OutputRect(const SDL_Rect& canvas, SDL_Rect& out) const;
    // The frame just drawn shows what the last Examine saw. A Draw without Commit (a
    // screenshot, a bench) makes the next change whole.
    void Commit();

    // Gets ready what the scene will draw, shown or not yet: starts decoding every sprite file
    // of the tree on worker threads and has the labels of its hidden nodes laid out over the
    // next frames, a few milliseconds a frame. Draw calls it by itself when a new scene has been
    // built; call it after building nodes to be shown soon (a popup) to spare their first frame.
    void Warm(Engine& engine);
    // Off: every sprite decodes and every label rasterises when first drawn (benchmarks' anchor).
    void SetWarming(bool on) { warming = on; }
    static constexpr double LABEL_WARM_MS_PER_FRAME = 2.0;

    Color background = Color::Black();

    // Counters for tests and benchmarks.
    uint64_t labelRasterizations() const { return rasterizations; }
    uint64_t framesDrawn() const { return frame; }
    // Whether the last Draw with damage resampled something through the clip (a scaled copy,
    // geometry): SDL then samples a clipped picture a little differently from a whole one, so
    // the frame must be drawn whole to be the same picture.
    bool lastDamageInexact() const { return inexact; }
    // Output pixels drawn by the last Draw (the damage, or the whole output).
    uint64_t lastDrawnPixels() const { return drawnPixels; }
    size_t cachedLabelCount() const { return labels.size(); }
    size_t decodedSpriteCount() const { return sprites.decodedCount(); }
    size_t scaledSpriteBytes() const { return sprites.scaledBytes(); }

private:
    struct ClipRect {
        int x, y, w, h;
    };
    struct LabelKey {
        std::string text;
        int fontSize = 0;
        FontStyle fontStyle = FontStyle::Normal;
        TextAnchor alignment = TextAnchor::MiddleCenter;
        bool richText = true;
        float wrapWidth = 0.f;
        float lineSpacing = 1.f;
        float rasterScale = 1.f;
        uint8_t r = 0, g = 0, b = 0;
        bool operator==(const LabelKey&) const = default;
    };
    struct LabelEntry {
        LabelKey key;
        SDL_Texture* texture = nullptr;
        // Block size in canvas units (the texture holds rasterScale times as many pixels).
        float width = 0.f;
        float height = 0.f;
        // Where typed text continues: end of the last line, in block pixels from the top-left.
        float caretX = 0.f;
        float caretTop = 0.f;
        float caretHeight = 0.f;
        uint64_t lastUsed = 0;
    };

    void DrawNode(Node& node, Engine& engine);
    // Kept beside DrawNode: whatever DrawNode reads to draw a node must be fed in here.
    void ExamineNode(Node& node, Engine& engine, uint64_t& structure);
    // Where a label's text block goes on the screen (bottom-left, top-left, top-right,
    // bottom-right), its bottom-left corner in local units, and the shift that put it on whole pixels.
    void LabelQuad(Node& node, const Label& label, float bw, float bh, Vector2 quad[4], float& bx, float& by,
                   Vector2& snap) const;
    LabelKey MakeLabelKey(const Label& label, float wrapWidth, int drawSize) const;
    struct Mark {
        uint64_t digest = 0;
        // Screen bounds of what the node draws, canvas units; `bounded` false when unknown.
        float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
        bool bounded = true;
        // The node with everything under it: bounds (empty when x1 < x0), whether all of it is
        // bounded, and the index just past its last descendant in drawing order.
        float sx0 = 1e9f, sy0 = 1e9f, sx1 = -1e9f, sy1 = -1e9f;
        bool subtreeBounded = true;
        uint32_t end = 0;
    };
    // In drawing order: an equal structure digest means the same nodes in the same order, so the
    // two frames' marks are compared place by place.
    std::vector<std::pair<const Node*, Mark>> seenMarks, drawnMarks;
    // A frame drawn only inside a damage right after Examine skips subtrees that miss it: the
    // marks then describe this very tree, walked in the same order as DrawNode walks it.
    bool marksFresh = false;
    bool skipOutside = false;
    size_t drawIndex = 0;
    float damageX0 = 0.f, damageY0 = 0.f, damageX1 = 0.f, damageY1 = 0.f;
    // Whether DrawNode may leave out the subtree at drawIndex (advancing past it).
    bool SkipSubtree(const Node& node);
    uint64_t seenStructure = 0, drawnStructure = 0;
    bool marksValid = false;
    void DrawImage(Node& node, const Image& image);
    void DrawLabel(Node& node, const Label& label, bool caret);
    LabelEntry& PrepareLabel(const Label& label, float wrapWidth, int drawSize);
    // True when the quad (bottom-left, top-left, top-right, bottom-right) is an upright rectangle.
    bool AxisAligned(const Vector2 quad[4], SDL_FRect& out) const;
    // Edges along the axes the right way round or flipped (not turned).
    bool AxisParallel(const Vector2 quad[4]) const;
    // Inside the screen and the current clip.
    bool Visible(const SDL_FRect& rect) const;
    // An upright rectangle by plain copy or fill; false when only the general path can draw it.
    bool DrawRect(const SDL_FRect& dst, Color color, SDL_Texture* texture, const std::string* file, const Rect& src);
    // A whole sprite turned, scaled or mirrored: its area's top-left corner and edges on the
    // screen (canvas units). False when only geometry can draw it.
    bool DrawTurned(const Image& image, const Rect& src, Vector2 topLeft, Vector2 across, Vector2 down);
    void DrawQuad(const Vector2 screen[4], const Vector2 uv[4], Color color, SDL_Texture* texture);
    void DrawPolygon(const std::vector<Vector2>& screen, const std::vector<Vector2>& uv, Color color,
                     SDL_Texture* texture);
    // Finds where this frame's output goes on the target surface; false leaves blits off.
    bool PrepareBlitTarget();
    void BlitCopy(SDL_Surface* copy, const SDL_FRect& dst);
    // A half-transparent colour over a rectangle of the target, with the very arithmetic of
    // SDL's blended fill but through lookup tables; false when the target's format is not one
    // it knows.
    bool BlendFill(const SDL_FRect& dst, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // The current clip (or the canvas) in output pixels of the target.
    SDL_Rect OutputClip() const;
    void PushClip(const ClipRect& rect);
    void PopClip();
    void EvictUnusedLabels(Engine& engine);
    // Lays out hidden labels of the tree until the time is spent; false when none is left.
    bool WarmLabels(Engine& engine, double budgetMs);
    // Every node of the tree, hidden ones included, in draw order.
    void VisitAll(Engine& engine, const std::function<bool(Node&, bool shown)>& visit);

    SDL_Renderer* renderer;
    SdlFontCache& fonts;
    SdlTextureCache sprites;
    SDL_Surface* offscreenTarget = nullptr;
    // This frame's target surface and the canvas's origin on it, in output pixels.
    SDL_Surface* blitTarget = nullptr;
    int viewportX = 0, viewportY = 0, viewportW = 0, viewportH = 0;
    std::unordered_map<const Label*, LabelEntry> labels;
    std::vector<ClipRect> clips;
    uint64_t frame = 0;
    uint64_t rasterizations = 0;
    bool warming = true;
    bool labelsToWarm = false;
    uint64_t warmedScene = ~uint64_t{0};
    // Hidden labels laid out ahead since the last Warm: each once, so a hidden label whose text
    // changes every frame is not laid out again every frame.
    std::unordered_set<const Label*> warmedLabels;
    uint64_t drawnPixels = 0;
    bool damaging = false;
    bool inexact = false;
    bool caretVisible = false;
    // Output pixels per canvas unit: text is rasterised at the size it is shown, so a large
    // window gets sharp glyphs rather than stretched ones.
    float rasterScale = 1.f;
    // Output pixels per logical unit this frame.
    float outScaleX = 1.f, outScaleY = 1.f;
};

} // namespace hero
