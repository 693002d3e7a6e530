/*
 * Draws the engine's node tree through an SDL renderer, either the whole canvas or one damaged
 * rectangle. Examine digests the nodes to be drawn and compares them with the marks Commit last
 * kept to find the changed area; Draw then repaints that area and skips subtrees whose recorded
 * bounds miss it. The order is Examine, Draw, Commit, with the tree unchanged in between, because
 * Draw walks the marks in step with the nodes. Images end up as surface blits, texture copies or
 * triangle fans, labels as cached textures, and these paths share the clip stack and output
 * placement set by Draw.
 */
#include "platform/backend/sdl/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/backend/sdl/SdlFontCache.h"
#include "platform/backend/sdl/SdlTextLayout.h"
#include "platform/backend/sdl/SdlTransformedBlit.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Node.h"
#include "platform/engine/RectMask.h"
#include "platform/engine/RichText.h"
#include "platform/engine/Time.h"

namespace hero {
namespace {

constexpr float PI = 3.14159265358979f;

// Without a UI camera, world units count as canvas units and only y turns over: world y 0 lands at
// SCREEN_HEIGHT, the bottom of a y-down screen.
Vector2 ToScreen(Vector2 world) {
    if (const Camera* cam = Camera::ui()) return cam->WorldToScreenPoint(world);
    return {world.x, Camera::SCREEN_HEIGHT - world.y};
}

SDL_Color ToSdl(Color c) {
    return {Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b), Color::ToByte(c.a)};
}

bool IsBold(FontStyle s) { return s == FontStyle::Bold || s == FontStyle::BoldItalic; }
bool IsItalic(FontStyle s) { return s == FontStyle::Italic || s == FontStyle::BoldItalic; }

SdlHAlign HorizontalOf(TextAnchor a) {
    switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft: return SdlHAlign::Left;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight: return SdlHAlign::Right;
    // The centre column falls through to here, as would a value outside the enum.
    default: return SdlHAlign::Center;
    }
}

// 0 = top, 1 = middle, 2 = bottom.
int VerticalOf(TextAnchor a) {
    switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::UpperCenter:
    case TextAnchor::UpperRight: return 0;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight: return 2;
    default: return 1;
    }
}

// Where a ray from c (inside or on the unit square) along angle leaves the square.
Vector2 RayToSquareEdge(Vector2 c, float angle) {
    // Takes the shortest distance to a side the ray is heading for. From (0.5, 0.5) at angle 0
    // only the right side counts: t = 0.5 and the result is (1, 0.5).
    Vector2 d{std::cos(angle), std::sin(angle)};
    float t = 1e9f;
    // Components below 1e-6 count as parallel to that pair of sides, which keeps a near-zero
    // divisor out of t.
    if (d.x > 1e-6f) t = std::min(t, (1.f - c.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, -c.x / d.x);
    if (d.y > 1e-6f) t = std::min(t, (1.f - c.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, -c.y / d.y);
    return {c.x + d.x * t, c.y + d.y * t};
}

// The part of the unit square (u right, v up) that a fill shows, as a fan around its first point
// for radial fills or as a convex polygon otherwise.
std::vector<Vector2> FillPolygon(const Image& image) {
    const float amount = image.fillAmount();
    // Wraps an out-of-range origin into 0..3, negatives included: -1 becomes 3 and 5 becomes 1, so
    // the tables below are indexed within bounds.
    const int origin = ((image.fillOrigin % 4) + 4) % 4;
    using FM = Image::FillMethod;
    if (image.type != Image::Type::Filled || amount >= 1.f)
        return {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // An empty polygon makes DrawImage stop before drawing.
    if (amount <= 0.f) return {};
    switch (image.fillMethod) {
    case FM::Horizontal: {
        // Origin 1 fills from the right: an amount of 0.3 gives u 0.7 to 1, where the other
        // origins give 0 to 0.3.
        float u0 = origin == 1 ? 1.f - amount : 0.f, u1 = origin == 1 ? 1.f : amount;
        return {{u0, 0}, {u0, 1}, {u1, 1}, {u1, 0}};
    }
    case FM::Vertical: {
        // The same for v, which points up: origin 1 hangs the fill from the top edge, the others
        // grow it from the bottom.
        float v0 = origin == 1 ? 1.f - amount : 0.f, v1 = origin == 1 ? 1.f : amount;
        return {{0, v0}, {0, v1}, {1, v1}, {1, v0}};
    }
    default: break;
    }

    // Radial fills sweep around a centre: the square's middle (360), the middle of the origin
    // edge (180: bottom, right, top, left) or the origin corner (90: bottom-left, top-left,
    // top-right, bottom-right).
    Vector2 center;
    float inward = 0.f; // direction into the square, radians
    float range = 2.f * PI;
    if (image.fillMethod == FM::Radial360) {
        center = {0.5f, 0.5f};
        // With v up, the four origins start the full sweep at the bottom, right, top and left.
        const float starts[4] = {-PI / 2, 0.f, PI / 2, PI};
        inward = starts[origin];
    } else if (image.fillMethod == FM::Radial180) {
        const Vector2 centers[4] = {{0.5f, 0.f}, {1.f, 0.5f}, {0.5f, 1.f}, {0.f, 0.5f}};
        const float inwards[4] = {PI / 2, PI, -PI / 2, 0.f};
        center = centers[origin];
        inward = inwards[origin];
        range = PI;
    } else {
        const Vector2 corners[4] = {{0.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}};
        const float inwards[4] = {PI / 4, -PI / 4, -3 * PI / 4, 3 * PI / 4};
        center = corners[origin];
        inward = inwards[origin];
        range = PI / 2;
    }
    // Angles grow counter-clockwise here because v points up, so a clockwise sweep runs through
    // falling angles.
    const float dir = image.fillClockwise ? -1.f : 1.f;
    // 360 starts at the origin direction; the partial sweeps start at one edge of their range.
    const float start = image.fillMethod == FM::Radial360 ? inward : inward - dir * range / 2;
    // Half a clockwise 180 fill from the bottom: the centre is (0.5, 0), start is PI (left) and
    // sweep is PI/2. The fan becomes (0.5, 0), (0, 0), (0, 1), (0.5, 1), the left half of the
    // square.
    const float sweep = range * amount;

    // Each entry pairs a point on the square's edge with its angle from the start, measured in the
    // direction of the sweep.
    std::vector<std::pair<float, Vector2>> boundary;
    boundary.push_back({0.f, RayToSquareEdge(center, start)});
    const Vector2 squareCorners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (Vector2 corner : squareCorners) {
        Vector2 d = corner - center;
        // In a 90 fill the centre is itself a corner, which has no direction to measure.
        if (d.Length() < 1e-5f) continue;
        float offset = (std::atan2(d.y, d.x) - start) * dir;
        // atan2 answers within -PI..PI, so the difference can be negative or more than a turn.
        // Wrapped to 0..2 PI it says how far into the sweep the corner comes.
        offset = std::fmod(offset, 2.f * PI);
        if (offset < 0.f) offset += 2.f * PI;
        // A corner within 1e-5 of either end would repeat that end's point, so only corners
        // strictly inside the sweep are added.
        if (offset > 1e-5f && offset < sweep - 1e-5f) boundary.push_back({offset, corner});
    }
    boundary.push_back({sweep, RayToSquareEdge(center, start + dir * sweep)});
    // The corners were tested in a fixed order, not in sweep order; unsorted, the fan's triangles
    // would cross each other.
    std::sort(boundary.begin(), boundary.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // The centre goes first because DrawPolygon fans its triangles out from point 0. That also
    // holds for sweeps past half a turn, where the shape is no longer convex.
    std::vector<Vector2> fan{center};
    for (const auto& [offset, p] : boundary) fan.push_back(p);
    return fan;
}

void Mix(uint64_t& h, uint64_t v) {
    // FNV-1a over the value's bytes, whole words at a time.
    h ^= v;
    h *= 0x100000001b3ull;
    // Multiplication carries changes upwards only; the shift brings the high bits back down into
    // the low ones.
    h ^= h >> 29;
}
// Hashes the bit pattern rather than the value, so 0.0 and -0.0 differ. The cost is at most a
// needless repaint.
void MixF(uint64_t& h, float f) {
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof bits);
    Mix(h, bits);
}
// std::hash promises equal results only within one run of the program, so these digests are for
// comparing frames, not for storing.
void MixS(uint64_t& h, const std::string& s) {
    Mix(h, s.size());
    Mix(h, std::hash<std::string_view>{}(s));
}
// Colours count at byte precision, the precision they are drawn with: a fade step too small to
// change a byte causes no repaint.
void MixColor(uint64_t& h, Color c) {
    Mix(h, (uint64_t{Color::ToByte(c.r)} << 24) | (uint64_t{Color::ToByte(c.g)} << 16) |
               (uint64_t{Color::ToByte(c.b)} << 8) | Color::ToByte(c.a));
}

} // namespace

// The renderer and the target surface are borrowed. Surface copies are switched on only if there
// is a surface to blit them to: the given target or the renderer's window.
SdlRenderer::SdlRenderer(SDL_Renderer* r, SdlFontCache& f, SDL_Surface* target)
    : renderer(r), fonts(f), sprites(r), offscreenTarget(target) {
    sprites.SetBlitCopies(target != nullptr || (r && SDL_RenderGetWindow(r)));
}

// The label textures belong to the renderer, and SDL_DestroyRenderer frees a renderer's textures
// itself, so this object has to go first.
SdlRenderer::~SdlRenderer() {
    for (auto& [label, entry] : labels)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
}

// Paints one frame, whole when damage is null, otherwise only inside that rectangle in canvas
// units. Per-frame state such as the scales, blit target and clip stack is set up here before the
// first node is drawn, since the drawing methods read it without checking.
void SdlRenderer::Draw(Engine& engine, const SDL_Rect* damage) {
    // A new scene's first frame is its heaviest: its hidden labels wait for the frames after.
    const bool newScene = warming && engine.scenesLoaded() != warmedScene;
    // Runs before any node is drawn so that the scene's image files are requested ahead of their
    // first use.
    if (newScene) Warm(engine);
    // A whole repaint voids the marks of the last committed frame; until the next Commit, Examine
    // gives no partial result.
    if (!damage) marksValid = false;
    damaging = damage != nullptr;
    // Skipping needs marks taken since the previous Draw. They serve one frame only, as marksFresh
    // is cleared right after.
    skipOutside = damage && marksFresh;
    marksFresh = false;
    // Position in seenMarks, moved on by SkipSubtree in step with the nodes visited.
    drawIndex = 0;
    if (damage) {
        damageX0 = static_cast<float>(damage->x);
        damageY0 = static_cast<float>(damage->y);
        damageX1 = static_cast<float>(damage->x + damage->w);
        damageY1 = static_cast<float>(damage->y + damage->h);
    }
    // Raised during a damaged frame by a drawn piece that is stretched or goes through geometry
    // instead of being copied 1:1.
    inexact = false;
    // Also the clock for label eviction: an entry's lastUsed holds this number.
    ++frame;
    sprites.NextFrame();
    // Half a second on, half a second off. ExamineNode repeats this test for its digest, so the
    // two have to change together.
    caretVisible = std::fmod(Time::unscaledTime, 1.0) < 0.5;
    float sx = 1.f, sy = 1.f;
    SDL_RenderGetScale(renderer, &sx, &sy);
    // Output pixels per canvas unit, used wherever this code has to predict how SDL will round a
    // position or size.
    outScaleX = sx;
    outScaleY = sy;
    // Steps of 1/8 keep a window being dragged larger from re-rasterising every label each frame.
    rasterScale = std::clamp(std::round(std::max(sx, sy) * 8.f) / 8.f, 0.25f, 4.f);
    // Needs the output scales set just above, which PrepareBlitTarget checks the viewport against.
    // A null target sends all drawing through the renderer.
    blitTarget = sprites.blitCopies() && PrepareBlitTarget() ? blitTarget : nullptr;
    SDL_Color bg = ToSdl(background);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderSetClipRect(renderer, nullptr);
    // The background's own alpha is ignored: the canvas starts out opaque.
    SDL_SetRenderDrawColor(renderer, bg.r, bg.g, bg.b, 255);
    clips.clear();
    if (damage) {
        // Everything drawn goes through the clip (copies, fills, blits and geometry alike), so
        // the pixels inside are those of a whole frame.
        PushClip({damage->x, damage->y, damage->w, damage->h});
        // SDL_RenderClear ignores the clip rectangle, so a damaged frame is cleared with a fill,
        // which respects it. Blending is turned back on afterwards because the drawing methods
        // expect it.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        const SDL_FRect all{0.f, 0.f, static_cast<float>(LOGICAL_WIDTH), static_cast<float>(LOGICAL_HEIGHT)};
        SDL_RenderFillRectF(renderer, &all);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        // Counts output pixels: a damage of 100 x 50 at scale 1.5 gives 150 * 75 = 11250.
        drawnPixels = static_cast<uint64_t>(damage->w * outScaleX) * static_cast<uint64_t>(damage->h * outScaleY);
    } else {
        SDL_RenderClear(renderer);
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        drawnPixels = static_cast<uint64_t>(ow) * static_cast<uint64_t>(oh);
    }
    // Only roots need activeInHierarchy; below them DrawNode tests activeSelf, as the parents have
    // already passed.
    for (Node* root : engine.GetRenderRoots())
        if (root && root->activeInHierarchy() && !root->IsDestroyed()) DrawNode(*root, engine);
    clips.clear();
    SDL_RenderSetClipRect(renderer, nullptr);
    // WarmLabels answers true while labels are left, so the flag clears itself once a pass gets
    // through the tree within its budget.
    if (labelsToWarm && !newScene) labelsToWarm = WarmLabels(engine, LABEL_WARM_MS_PER_FRAME);
    // Eviction walks the entire tree, hidden nodes too, hence not on every frame.
    if (frame % 60 == 0) EvictUnusedLabels(engine);
}

// Depth-first walk that includes inactive nodes; shown is true only if the node and its ancestors
// are active. A visitor returning false ends the walk for all roots, while a destroyed node merely
// drops out with its subtree.
void SdlRenderer::VisitAll(Engine& engine, const std::function<bool(Node&, bool shown)>& visit) {
    std::function<bool(Node&, bool)> walk = [&](Node& node, bool shown) {
        if (node.IsDestroyed()) return true;
        shown = shown && node.activeSelf();
        if (!visit(node, shown)) return false;
        for (const auto& child : node.children())
            if (child && !walk(*child, shown)) return false;
        return true;
    };
    for (Node* root : engine.GetRenderRoots())
        if (root && !walk(*root, root->activeInHierarchy())) return;
}

// Prepares for a new scene: asks for the image files of shown and hidden nodes at once, then
// leaves the hidden labels to WarmLabels, a few milliseconds per frame. A file used by several
// images appears in the list several times.
void SdlRenderer::Warm(Engine& engine) {
    warmedScene = engine.scenesLoaded();
    std::vector<std::string> files;
    VisitAll(engine, [&](Node& node, bool) {
        if (const auto* image = node.GetComponent<Image>(); image && image->sprite && !image->sprite->file.empty())
            files.push_back(image->sprite->file);
        return true;
    });
    sprites.Prefetch(files);
    labelsToWarm = true;
    // The set holds bare label addresses, and a label of the new scene may sit at an address used
    // by the old one.
    warmedLabels.clear();
}

// Lays out and rasterises hidden labels until the budget is spent; true means some are left. The
// time is checked before each label, so one slow label can overrun it.
bool SdlRenderer::WarmLabels(Engine& engine, double budgetMs) {
    const auto start = std::chrono::steady_clock::now();
    bool left = false;
    VisitAll(engine, [&](Node& node, bool shown) {
        const auto* label = node.GetComponent<Label>();
        // Shown labels are laid out by the draw itself.
        if (!label || shown || label->text().empty() || warmedLabels.count(label)) return true;
        const Rect local = node.GetLocalRect();
        const float wrapWidth = label->horizontalOverflow == TextOverflow::Wrap ? std::max(local.width, 0.f) : 0.f;
        // Wrap width and fitted size are worked out just as DrawLabel does it. A difference would
        // change the key and waste the prepared texture when the label appears.
        const int drawSize = label->GetFittedFontSize({local.width, local.height});
        if (auto it = labels.find(label); it != labels.end() && it->second.key == MakeLabelKey(*label, wrapWidth, drawSize))
            return true;
        if (std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() > budgetMs) {
            // Ends the walk. The next call starts from the roots again and passes quickly over
            // labels already in warmedLabels or with a matching entry.
            left = true;
            return false;
        }
        PrepareLabel(*label, wrapWidth, drawSize);
        // Remembered for the rest of the scene: a label that changes while hidden is not prepared
        // again here but when it is drawn.
        warmedLabels.insert(label);
        return true;
    });
    return left;
}

// Finds what differs from the last committed frame without drawing anything. The result's whole
// flag is cleared only after the structure matched and each differing node had known bounds; the
// earlier returns leave it as constructed.
SdlRenderer::Change SdlRenderer::Examine(Engine& engine) {
    uint64_t structure = 0xcbf29ce484222325ull;
    int ow = 0, oh = 0, lw = 0, lh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    SDL_RenderGetLogicalSize(renderer, &lw, &lh);
    float sx = 1.f, sy = 1.f;
    SDL_RenderGetScale(renderer, &sx, &sy);
    // Output size, logical size, scale and background affect the entire picture, so they go into
    // the structure, where a difference rules out a partial repaint.
    Mix(structure, (uint64_t(ow) << 32) | uint32_t(oh));
    Mix(structure, (uint64_t(lw) << 32) | uint32_t(lh));
    MixF(structure, sx);
    MixF(structure, sy);
    MixColor(structure, background);
    // The camera places labels (images come through their screen corners).
    const Vector2 o = ToScreen({0.f, 0.f}), one = ToScreen({1.f, 1.f});
    // Two points are enough to notice a camera that has moved or zoomed.
    for (float f : {o.x, o.y, one.x, one.y}) MixF(structure, f);
    seenMarks.clear();
    for (Node* root : engine.GetRenderRoots())
        if (root && root->activeInHierarchy() && !root->IsDestroyed()) ExamineNode(*root, engine, structure);
    seenStructure = structure;
    // Allows the next damaged Draw to skip subtrees by these marks.
    marksFresh = true;

    Change change;
    if (!marksValid || structure != drawnStructure) return change;
    // The box starts inside out and stays so if no mark differs, which is what x1 < x0 tests
    // below.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    auto grow = [&](const Mark& m) {
        x0 = std::min(x0, m.x0);
        y0 = std::min(y0, m.y0);
        x1 = std::max(x1, m.x1);
        y1 = std::max(y1, m.y1);
    };
    if (seenMarks.size() != drawnMarks.size()) return change;
    for (size_t i = 0; i < seenMarks.size(); ++i) {
        const auto& [node, mark] = seenMarks[i];
        const auto& [drawnNode, drawn] = drawnMarks[i];
        if (node != drawnNode) return change; // the same order has the same nodes
        if (drawn.digest == mark.digest) continue;
        // A label not yet laid out with its present settings has no known size, so no rectangle
        // can be trusted to hold the change.
        if (!mark.bounded || !drawn.bounded) return change;
        // Both places count: the old one must be cleared of what was there, the new one painted.
        grow(mark);
        grow(drawn);
    }
    change.whole = false;
    if (x1 < x0) {
        change.any = false;
        return change;
    }
    // Whole canvas units and a margin: the renderer rounds a clip to output pixels, and
    // blended edges spill a pixel.
    constexpr float MARGIN = 2.f;
    // A change spanning x 10.4 to 20.2 becomes floor(8.4) = 8 to ceil(22.2) = 23, a width of 15,
    // and is then cut to the canvas.
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0 - MARGIN)));
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0 - MARGIN)));
    const int ix1 = std::min(LOGICAL_WIDTH, static_cast<int>(std::ceil(x1 + MARGIN)));
    const int iy1 = std::min(LOGICAL_HEIGHT, static_cast<int>(std::ceil(y1 + MARGIN)));
    if (ix1 <= ix0 || iy1 <= iy0) {
        change.any = false; // off the canvas
        return change;
    }
    change.x = ix0;
    change.y = iy0;
    change.w = ix1 - ix0;
    change.h = iy1 - iy0;
    return change;
}

bool SdlRenderer::OutputRect(const SDL_Rect& canvas, SDL_Rect& out) const {
    if (!blitTarget || viewportW <= 0 || viewportH <= 0) return false;
    // Rounded outwards: a pixel too many is shown again unchanged, one too few would stay stale.
    const int x0 = viewportX + static_cast<int>(std::floor(canvas.x * outScaleX)) - 1;
    const int y0 = viewportY + static_cast<int>(std::floor(canvas.y * outScaleY)) - 1;
    const int x1 = viewportX + static_cast<int>(std::ceil((canvas.x + canvas.w) * outScaleX)) + 1;
    const int y1 = viewportY + static_cast<int>(std::ceil((canvas.y + canvas.h) * outScaleY)) + 1;
    const SDL_Rect whole{0, 0, blitTarget->w, blitTarget->h};
    const SDL_Rect wanted{x0, y0, x1 - x0, y1 - y0};
    return SDL_IntersectRect(&wanted, &whole, &out) == SDL_TRUE;
}

// Makes the marks of the last Examine the reference for the next one. Call it after the frame is
// drawn: a whole Draw clears marksValid and would undo an earlier Commit. Swapping keeps both
// vectors' storage for reuse.
void SdlRenderer::Commit() {
    drawnMarks.swap(seenMarks);
    drawnStructure = seenStructure;
    marksValid = true;
}

// Appends the node's mark, then those of its active children, so seenMarks lies in drawing order.
// The digest has to cover whatever changes the node's pixels in DrawImage and DrawLabel; a visual
// property added there but not mixed in here would change without a repaint.
void SdlRenderer::ExamineNode(Node& node, Engine& engine, uint64_t& structure) {
    // The order of drawing, and which nodes take part, is the structure.
    Mix(structure, reinterpret_cast<uintptr_t>(&node));
    uint64_t h = 0x84222325cbf29ce4ull;
    Mark mark;
    // Inside-out box: it remains x1 < x0 if neither image, label nor mask covers anything.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    auto cover = [&](const Vector2* q, int n, float margin) {
        for (int i = 0; i < n; ++i) {
            x0 = std::min(x0, q[i].x - margin);
            y0 = std::min(y0, q[i].y - margin);
            x1 = std::max(x1, q[i].x + margin);
            y1 = std::max(y1, q[i].y + margin);
        }
    };
    // Fully transparent images are left out, as DrawImage leaves them out, so changes to them
    // while invisible cost no repaint.
    if (const auto* image = node.GetComponent<Image>(); image && image->color.a > 0.f) {
        // The small numbers mixed in (1 image, 2 label, 6 mask) keep the values of one kind from
        // passing for another's.
        Mix(h, 1);
        Vector2 corners[4];
        node.GetScreenCorners(corners);
        for (const Vector2& p : corners) {
            MixF(h, p.x);
            MixF(h, p.y);
        }
        cover(corners, 4, 0.f);
        MixColor(h, image->color);
        if (const Sprite* sprite = image->sprite) {
            MixS(h, sprite->file);
            MixF(h, sprite->rect.x);
            MixF(h, sprite->rect.y);
            MixF(h, sprite->rect.width);
            MixF(h, sprite->rect.height);
        }
        // preserveAspect narrows the picture by the node's own size, which the screen corners
        // alone do not give for a scaled node.
        const Vector2 size = node.GetSize();
        MixF(h, size.x);
        MixF(h, size.y);
        // Each setting gets its own bits. The origin is masked to a byte so that a negative one
        // cannot spill over the others; origins equal in that byte also draw alike, as FillPolygon
        // takes them modulo 4.
        Mix(h, (uint64_t(image->type) << 24) | (uint64_t(image->fillMethod) << 16) |
                   (uint64_t(image->fillOrigin & 0xff) << 8) | (image->fillClockwise ? 2u : 0u) |
                   (image->preserveAspect ? 1u : 0u));
        MixF(h, image->fillAmount());
    }
    if (const auto* label = node.GetComponent<Label>()) {
        const InputField* focused = engine.focusedInput();
        // The same test as in DrawNode. An empty label still counts while it carries the caret.
        const bool caret = focused && focused->textComponent == label && focused->node &&
                           focused->node->activeInHierarchy();
        if (label->color.a > 0.f && (!label->text().empty() || caret)) {
            Mix(h, 2);
            MixS(h, label->text());
            Mix(h, (uint64_t(label->fontSize) << 32) | (uint64_t(label->fontStyle) << 16) |
                       (uint64_t(label->alignment) << 8) | (uint64_t(label->horizontalOverflow) << 2) |
                       (label->richText ? 1u : 0u));
            MixF(h, label->lineSpacing);
            MixColor(h, label->color);
            const Rect local = node.GetLocalRect();
            for (float f : {local.x, local.y, local.width, local.height}) MixF(h, f);
            const int drawSize = label->GetFittedFontSize({local.width, local.height});
            Mix(h, static_cast<uint64_t>(drawSize));
            const Affine2 m = node.GetWorldMatrix();
            for (float f : {m.a, m.b, m.c, m.d, m.tx, m.ty}) MixF(h, f);
            // 3 and 4 are the two halves of the blink and 5 is no caret, so a focused label's
            // digest changes twice a second and others' do not.
            Mix(h, caret ? (std::fmod(Time::unscaledTime, 1.0) < 0.5 ? 3u : 4u) : 5u);
            // Its block's size is known once it has been laid out with these very settings.
            const float wrapWidth = label->horizontalOverflow == TextOverflow::Wrap ? std::max(local.width, 0.f) : 0.f;
            // Only looked up, never laid out here, which keeps Examine cheap.
            auto it = labels.find(label);
            if (it != labels.end() &&
                it->second.key == MakeLabelKey(*label, wrapWidth, drawSize)) {
                Vector2 quad[4];
                float bx = 0.f, by = 0.f;
                Vector2 snap;
                // The same placement code as in DrawLabel, so these bounds follow the drawn block.
                LabelQuad(node, *label, it->second.width, it->second.height, quad, bx, by, snap);
                // Pixel snapping moves a block by under a pixel; a caret may stand past its end.
                cover(quad, 4, caret ? static_cast<float>(label->fontSize) + 4.f : 2.f);
            } else {
                // Makes Examine give up on a partial repaint if this node changed, and keeps
                // SkipSubtree from leaving it out.
                mark.bounded = false;
            }
        }
    }
    const bool masked = node.childCount() > 0 && node.GetComponent<RectMask>();
    if (masked) {
        // What the children show changes only inside the old and the new mask.
        const Rect r = node.GetScreenRect();
        Mix(h, 6);
        for (float f : {r.x, r.y, r.width, r.height}) MixF(h, f);
        // Two opposite corners are enough for a minimum and maximum.
        const Vector2 q[2] = {{r.x, r.y}, {r.x + r.width, r.y + r.height}};
        cover(q, 2, 1.f);
    }
    mark.digest = h;
    mark.x0 = x0;
    mark.y0 = y0;
    mark.x1 = x1;
    mark.y1 = y1;
    if (x1 < x0) mark.x0 = mark.y0 = mark.x1 = mark.y1 = 0.f; // draws nothing
    // The subtree box keeps the inside-out values of a node that draws nothing, so merging the
    // children's boxes is not pulled towards (0, 0).
    mark.sx0 = x0;
    mark.sy0 = y0;
    mark.sx1 = x1;
    mark.sy1 = y1;
    mark.subtreeBounded = mark.bounded;
    // Kept as an index because the recursion appends to seenMarks and may move its storage; a
    // reference held across it would dangle.
    const size_t index = seenMarks.size();
    seenMarks.emplace_back(&node, mark);
    if (node.childCount() > 0) {
        if (masked) Mix(structure, 6);
        for (const auto& child : node.children())
            if (child && child->activeSelf() && !child->IsDestroyed()) {
                const size_t first = seenMarks.size();
                ExamineNode(*child, engine, structure);
                // Both references are taken after the recursive call, when the vector has stopped
                // growing for this child.
                const Mark& c = seenMarks[first].second;
                Mark& m = seenMarks[index].second;
                // One label of unknown size anywhere below means the subtree cannot be skipped.
                m.subtreeBounded = m.subtreeBounded && c.subtreeBounded;
                m.sx0 = std::min(m.sx0, c.sx0);
                m.sy0 = std::min(m.sy0, c.sy0);
                m.sx1 = std::max(m.sx1, c.sx1);
                m.sy1 = std::max(m.sy1, c.sy1);
            }
        Mix(structure, 7); // end of children: a node moved out of a mask is not the same picture
    }
    // One past the last descendant: for a node at index 4 with three marks below it, 8. Skipping
    // the subtree sets drawIndex to this.
    seenMarks[index].second.end = static_cast<uint32_t>(seenMarks.size());
}

// Decides whether DrawNode can leave out a node with all below it, and keeps drawIndex in step:
// one further when the node is drawn, past the whole subtree when it is skipped.
bool SdlRenderer::SkipSubtree(const Node& node) {
    if (!skipOutside) return false;
    if (drawIndex >= seenMarks.size() || seenMarks[drawIndex].first != &node) {
        skipOutside = false; // not the tree Examine saw: draw everything
        return false;
    }
    const Mark& m = seenMarks[drawIndex].second;
    // A pixel of margin beyond the damage's own: nothing drawn outside its bounds reaches the clip.
    const bool outside = m.sx1 < m.sx0 || m.sx1 + 1.f <= damageX0 || m.sx0 - 1.f >= damageX1 ||
                         m.sy1 + 1.f <= damageY0 || m.sy0 - 1.f >= damageY1;
    // The box says nothing about a label of unknown size, so such a subtree is drawn even if its
    // box lies outside.
    if (!m.subtreeBounded || !outside) {
        ++drawIndex;
        return false;
    }
    drawIndex = m.end;
    return true;
}

// Draws image, then label, then children, so later ones cover earlier ones. ExamineNode has to
// visit nodes in this same order for the marks to line up.
void SdlRenderer::DrawNode(Node& node, Engine& engine) {
    if (SkipSubtree(node)) return;
    // SkipSubtree has already stepped past this node, so its own mark is one back.
    const size_t end = skipOutside ? seenMarks[drawIndex - 1].second.end : 0;
    if (const auto* image = node.GetComponent<Image>()) DrawImage(node, *image);
    if (const auto* label = node.GetComponent<Label>()) {
        const InputField* focused = engine.focusedInput();
        bool caret = focused && focused->textComponent == label && focused->node &&
                     focused->node->activeInHierarchy();
        DrawLabel(node, *label, caret);
    }
    if (node.childCount() == 0) return;

    const bool masked = node.GetComponent<RectMask>() != nullptr;
    if (masked) {
        // The mask grows outwards to whole canvas units: x 10.3 with width 20.4 becomes 10 to 31,
        // so edge pixels are not cut off.
        Rect r = node.GetScreenRect();
        int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
        int x1 = static_cast<int>(std::ceil(r.x + r.width)), y1 = static_cast<int>(std::ceil(r.y + r.height));
        ClipRect clip{x0, y0, x1 - x0, y1 - y0};
        // SDL holds a single clip rectangle, so a nested mask has to be cut to the one around it.
        // During a damaged frame the outermost clip is the damage itself.
        if (!clips.empty()) {
            const ClipRect& outer = clips.back();
            int cx0 = std::max(clip.x, outer.x), cy0 = std::max(clip.y, outer.y);
            int cx1 = std::min(clip.x + clip.w, outer.x + outer.w), cy1 = std::min(clip.y + clip.h, outer.y + outer.h);
            clip = {cx0, cy0, cx1 - cx0, cy1 - cy0};
        }
        // Nothing of the children can show through an empty mask.
        if (clip.w <= 0 || clip.h <= 0) {
            // The children's marks are passed over too; otherwise the next sibling would not match
            // its mark and skipping would end for the frame.
            if (skipOutside) drawIndex = end;
            return;
        }
        PushClip(clip);
    }
    for (const auto& child : node.children())
        if (child && child->activeSelf() && !child->IsDestroyed()) DrawNode(*child, engine);
    if (masked) PopClip();
}

// Picks the surface to write to directly and works out where the canvas lies on it. False whenever
// the placement is not certain to match the renderer's, in which case the renderer does the
// drawing.
bool SdlRenderer::PrepareBlitTarget() {
    blitTarget = offscreenTarget;
    if (!blitTarget) {
        // Asked for on each frame because SDL replaces a window's surface when the window is
        // resized.
        SDL_Window* window = SDL_RenderGetWindow(renderer);
        blitTarget = window ? SDL_GetWindowSurface(window) : nullptr;
    }
    if (!blitTarget) return false;
    int w = 0, h = 0;
    // Blits use output pixel coordinates, so surface and output must have the same size.
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w != blitTarget->w || h != blitTarget->h) return false;
    // Where the renderer puts the canvas: the whole output, or the letterbox of its logical size
    // (worked out as SDL does, and checked against the viewport it reports).
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(renderer, &lw, &lh);
    SDL_Rect vp{0, 0, w, h};
    if (lw > 0 && lh > 0) {
        // A 1000 x 500 canvas on a 1000 x 800 output: 2 is wider than 1.25, so the height becomes
        // 500 and y = (800 - 500) / 2 = 150, with bars above and below.
        const float want = static_cast<float>(lw) / lh, real = static_cast<float>(w) / h;
        if (std::abs(want - real) >= 0.0001f) {
            if (want > real) {
                vp.h = static_cast<int>(std::floor(lh * (static_cast<float>(w) / lw)));
                vp.y = (h - vp.h) / 2;
            } else {
                vp.w = static_cast<int>(std::floor(lw * (static_cast<float>(h) / lh)));
                vp.x = (w - vp.w) / 2;
            }
        }
    }
    SDL_Rect reported{};
    SDL_RenderGetViewport(renderer, &reported);
    // SDL reports the viewport divided by the scale, so the computed one is divided likewise
    // before comparing.
    if (reported.x != static_cast<int>(vp.x / outScaleX) || reported.y != static_cast<int>(vp.y / outScaleY) ||
        reported.w != static_cast<int>(vp.w / outScaleX) || reported.h != static_cast<int>(vp.h / outScaleY))
        return false;
    viewportX = vp.x;
    viewportY = vp.y;
    viewportW = vp.w;
    viewportH = vp.h;
    return true;
}

// Writes a ready-scaled copy straight onto the target. Only the position comes from dst; the size
// is the copy's own.
void SdlRenderer::BlitCopy(SDL_Surface* copy, const SDL_FRect& dst) {
    // Whatever the renderer has queued lies beneath.
    SDL_RenderFlush(renderer);
    // Placed and clipped in output pixels as the renderer would place a 1:1 copy.
    SDL_Rect to{viewportX + static_cast<int>(dst.x * outScaleX), viewportY + static_cast<int>(dst.y * outScaleY), copy->w,
                copy->h};
    SDL_Rect clip = OutputClip();
    if (clip.w <= 0 || clip.h <= 0) return;
    SDL_Rect saved;
    // The target is shared with the renderer or its owner, so its clip is put back after the blit.
    SDL_GetClipRect(blitTarget, &saved);
    SDL_SetClipRect(blitTarget, &clip);
    SDL_BlitSurface(copy, nullptr, blitTarget, &to);
    SDL_SetClipRect(blitTarget, &saved);
}

// The current clip in output pixels, or an empty rectangle if nothing can show. The top of the
// stack is enough, since DrawNode cuts each mask to the one below it before pushing.
SDL_Rect SdlRenderer::OutputClip() const {
    SDL_Rect clip{viewportX, viewportY, viewportW, viewportH};
    if (!clips.empty()) {
        const ClipRect& c = clips.back();
        // As the renderer scales a clip: edges down, size truncated.
        const SDL_Rect inner{viewportX + static_cast<int>(std::floor(c.x * outScaleX)),
                             viewportY + static_cast<int>(std::floor(c.y * outScaleY)),
                             static_cast<int>(c.w * outScaleX), static_cast<int>(c.h * outScaleY)};
        if (!SDL_IntersectRect(&clip, &inner, &clip)) return {0, 0, 0, 0};
    }
    return clip;
}

// Blends a translucent rectangle into the target's memory. False means the pixel format is not one
// of the two handled and nothing was touched; true also covers a rectangle clipped away entirely.
bool SdlRenderer::BlendFill(const SDL_FRect& dst, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const Uint32 format = blitTarget->format->format;
    const bool withAlpha = format == SDL_PIXELFORMAT_ARGB8888;
    if (!withAlpha && format != SDL_PIXELFORMAT_RGB888) return false;
    SDL_RenderFlush(renderer);
    // Placed as the renderer places a filled rectangle: truncated, at least one pixel.
    SDL_Rect rect{viewportX + static_cast<int>(dst.x * outScaleX), viewportY + static_cast<int>(dst.y * outScaleY),
                  std::max(static_cast<int>(dst.w * outScaleX), 1), std::max(static_cast<int>(dst.h * outScaleY), 1)};
    const SDL_Rect clip = OutputClip();
    const SDL_Rect whole{0, 0, blitTarget->w, blitTarget->h};
    // The loops below write to raw memory without SDL's checks, so the rectangle must lie inside
    // the surface as well as the clip.
    if (!SDL_IntersectRect(&rect, &clip, &rect) || !SDL_IntersectRect(&rect, &whole, &rect)) return true;
    // dst' = dst * (255 - a) / 255 + colour * a / 255 per channel (alpha too, on ARGB), each
    // division truncated as SDL's is.
    const unsigned inva = 255u - a;
    // The colour's share is the same for each pixel and is computed once: red 200 at alpha 128
    // gives 25600 / 255 = 100. Added to a scaled channel it cannot pass 255, so no lane overflows
    // into the next.
    const unsigned pr = r * a / 255u, pg = g * a / 255u, pb = b * a / 255u;
    // Two channels per 32-bit word (blue and red, green and alpha), the division by 255 exact
    // for every product of two bytes: plain arithmetic the compiler runs on several pixels at once.
    const Uint32 addRB = (pr << 16) | pb, addAG = ((withAlpha ? a : 0u) << 16) | pg;
    // On the format without alpha the unused top byte is written as zero.
    const Uint32 mask = withAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    // Divides both 16-bit lanes at once as (x + (x >> 8) + 1) >> 8. For x = 65025: 65025 + 254 + 1
    // = 65280, shifted 255. That is the largest case and still fits 16 bits, so nothing carries
    // into the upper lane.
    auto div255 = [](Uint32 x) { return ((x + ((x >> 8) & 0x00FF00FFu) + 0x00010001u) >> 8) & 0x00FF00FFu; };
    if (SDL_MUSTLOCK(blitTarget)) SDL_LockSurface(blitTarget);
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        // The pitch counts bytes and may include padding, so the row is found on a byte pointer
        // before it is treated as pixels.
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(blitTarget->pixels) + y * blitTarget->pitch) + rect.x;
        int x = 0;
#if defined(__SSE2__)
        // Four pixels at a time, each channel in a 16-bit lane (a product of two bytes fits).
        const __m128i lo = _mm_set1_epi32(0x00FF00FF), one = _mm_set1_epi16(1);
        const __m128i k = _mm_set1_epi16(static_cast<short>(inva));
        const __m128i addLo = _mm_set1_epi32(static_cast<int>(addRB)), addHi = _mm_set1_epi32(static_cast<int>(addAG));
        const __m128i keep = _mm_set1_epi32(static_cast<int>(mask));
        // The same formula as div255, lane by lane. Both must give equal results, or the pixels at
        // a row's end would differ from the rest.
        auto div = [&](__m128i v) { return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), one), 8); };
        for (; x + 4 <= rect.w; x += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i rb = _mm_add_epi16(div(_mm_mullo_epi16(_mm_and_si128(p, lo), k)), addLo);
            const __m128i ag = _mm_add_epi16(div(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(p, 8), lo), k)), addHi);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_and_si128(_mm_or_si128(rb, _mm_slli_epi32(ag, 8)), keep));
        }
#endif
        // Finishes the last 0 to 3 pixels of a row, or does the entire row where SSE2 is not
        // available.
        for (; x < rect.w; ++x) {
            const Uint32 p = row[x];
            const Uint32 rb = div255((p & 0x00FF00FFu) * inva) + addRB;
            const Uint32 ag = div255(((p >> 8) & 0x00FF00FFu) * inva) + addAG;
            row[x] = (rb | (ag << 8)) & mask;
        }
    }
    if (SDL_MUSTLOCK(blitTarget)) SDL_UnlockSurface(blitTarget);
    return true;
}

// The rectangle replaces SDL's clip rather than narrowing it, so the caller intersects it with the
// outer one first. Each push needs its PopClip.
void SdlRenderer::PushClip(const ClipRect& rect) {
    clips.push_back(rect);
    SDL_Rect r{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderSetClipRect(renderer, &r);
}

void SdlRenderer::PopClip() {
    clips.pop_back();
    if (clips.empty()) {
        SDL_RenderSetClipRect(renderer, nullptr);
    } else {
        SDL_Rect r{clips.back().x, clips.back().y, clips.back().w, clips.back().h};
        SDL_RenderSetClipRect(renderer, &r);
    }
}

// Tries the ways of drawing from most to least direct: an upright rectangle, a turned blit onto
// the target, then a textured or plain polygon. DrawRect and DrawTurned return false to pass the
// image on to the next way.
void SdlRenderer::DrawImage(Node& node, const Image& image) {
    if (image.color.a <= 0.f) return;
    Vector2 corners[4]; // bottom-left, top-left, top-right, bottom-right (screen space)
    node.GetScreenCorners(corners);

    // Without a usable texture the image is drawn as a plain area in its colour.
    SDL_Texture* texture = image.sprite ? sprites.Get(*image.sprite) : nullptr;
    int texW = 0, texH = 0;
    if (texture && SDL_QueryTexture(texture, nullptr, nullptr, &texW, &texH) != 0) texture = nullptr;

    // The drawn area of the unit rect, narrowed to the sprite's aspect when asked.
    float u0 = 0.f, v0 = 0.f, u1 = 1.f, v1 = 1.f;
    // A sprite without a positive width and height stands for the whole texture.
    Rect src{0.f, 0.f, static_cast<float>(texW), static_cast<float>(texH)};
    if (texture && image.sprite->rect.width > 0.f && image.sprite->rect.height > 0.f) src = image.sprite->rect;
    if (texture && image.preserveAspect && src.width > 0.f && src.height > 0.f) {
        Vector2 size = node.GetSize();
        if (size.x > 0.f && size.y > 0.f) {
            // A square sprite in a 200 x 100 node: aspect 1 against 2, so w = 0.5 and the picture
            // takes u 0.25 to 0.75, centred.
            float rectAspect = size.x / size.y, spriteAspect = src.width / src.height;
            if (spriteAspect > rectAspect) {
                float h = rectAspect / spriteAspect;
                v0 = 0.5f - h / 2;
                v1 = 0.5f + h / 2;
            } else {
                float w = spriteAspect / rectAspect;
                u0 = 0.5f - w / 2;
                u1 = 0.5f + w / 2;
            }
        }
    }

    // Sprites carry no border or tile data, so sliced and tiled images draw as simple ones.
    const bool whole = image.type != Image::Type::Filled || image.fillAmount() >= 1.f;
    if (whole) {
        SDL_FRect dst;
        if (AxisAligned(corners, dst)) {
            const float w = dst.w, h = dst.h;
            // v points up but the rectangle's y points down, so the top edge comes from v1.
            dst = {dst.x + u0 * w, dst.y + (1.f - v1) * h, (u1 - u0) * w, (v1 - v0) * h};
            if (DrawRect(dst, image.color, texture, image.sprite ? &image.sprite->file : nullptr, src)) return;
        }
        // Turned: mapped pixel by pixel onto the target rather than through geometry. (Flipped
        // without a turn, SDL draws a filtered flipped copy, which stays.)
        if (texture && blitTarget && !AxisParallel(corners)) {
            const Vector2 origin = corners[0], ex = corners[3] - corners[0], ey = corners[1] - corners[0];
            const Vector2 topLeft = origin + ex * u0 + ey * v1;
            // ey runs from bottom to top; the negative factor v0 - v1 turns it into the downward
            // edge DrawTurned expects.
            if (DrawTurned(image, src, topLeft, ex * (u1 - u0), ey * (v0 - v1))) return;
        }
    }
    std::vector<Vector2> poly = FillPolygon(image);
    if (poly.size() < 3) return;
    std::vector<Vector2> screen, uv;
    screen.reserve(poly.size());
    uv.reserve(poly.size());
    const Vector2 origin = corners[0], ex = corners[3] - corners[0], ey = corners[1] - corners[0];
    for (Vector2 p : poly) {
        // The fill shape is mapped into the narrowed area, so half a fill means half of the
        // visible picture, not half of the node.
        float u = u0 + p.x * (u1 - u0), v = v0 + p.y * (v1 - v0);
        screen.push_back(origin + ex * u + ey * v);
        if (texture) {
            // Sprite rects count pixels from the texture's top-left corner.
            uv.push_back({(src.x + p.x * src.width) / texW, (src.y + (1.f - p.y) * src.height) / texH});
        }
    }
    DrawPolygon(screen, uv, image.color, texture);
}

// Holds what shapes the rasterised text. Alpha and position are absent because they are applied
// when drawing. A setting that PrepareLabel starts using must be added here too, or the old
// texture would be kept after it changes.
SdlRenderer::LabelKey SdlRenderer::MakeLabelKey(const Label& label, float wrapWidth, int drawSize) const {
    LabelKey key;
    key.text = label.text();
    key.fontSize = drawSize;
    key.fontStyle = label.fontStyle;
    key.alignment = label.alignment;
    key.richText = label.richText;
    key.wrapWidth = wrapWidth;
    key.lineSpacing = label.lineSpacing;
    key.rasterScale = rasterScale;
    key.r = Color::ToByte(label.color.r);
    key.g = Color::ToByte(label.color.g);
    key.b = Color::ToByte(label.color.b);
    return key;
}

// Returns the label's cached layout and texture, rebuilding them if the key differs. The reference
// points into the labels map, so it is good only until that entry is erased.
SdlRenderer::LabelEntry& SdlRenderer::PrepareLabel(const Label& label, float wrapWidth, int drawSize) {
    const LabelKey key = MakeLabelKey(label, wrapWidth, drawSize);
    LabelEntry& entry = labels[&label];
    entry.lastUsed = frame;
    // A height above zero without a texture is a label already laid out that produced no surface;
    // it is not laid out again on each frame.
    if (entry.key == key && (entry.texture || entry.height > 0)) return entry;

    if (entry.texture) SDL_DestroyTexture(entry.texture);
    entry = LabelEntry{};
    entry.key = key;
    entry.lastUsed = frame;

    // Opaque base colour: the label's alpha is applied when drawing, so fades cost no re-rasterising.
    const Color base{label.color.r, label.color.g, label.color.b, 1.f};
    std::vector<TextRun> runs;
    if (label.richText) {
        runs = RichText::Parse(key.text, label.fontSize, base, IsBold(label.fontStyle));
    } else if (!key.text.empty()) {
        runs.push_back({key.text, label.fontSize, base, IsBold(label.fontStyle), false});
    }
    // A label shrunk to fit draws every run smaller alike.
    const float scale = rasterScale;
    // A 40 point label fitted to 30 shrinks by 0.75: a run of size 20 at raster scale 1.5 becomes
    // 20 * 0.75 * 1.5 = 22.5, rounded to 23 pixels.
    const float shrink = label.fontSize > 0 ? static_cast<float>(drawSize) / label.fontSize : 1.f;
    auto scaled = [scale, shrink](int size) { return std::max(1, static_cast<int>(std::lround(size * shrink * scale))); };
    for (auto& r : runs) {
        r.fontSize = scaled(r.fontSize);
        // Only adds italics; runs that are italic from their markup stay so in an upright label.
        if (IsItalic(label.fontStyle)) r.italic = true;
    }

    // The layout works in raster pixels, so the wrap width is scaled up here and the measures
    // below are divided back to canvas units.
    SdlTextLayout layout =
        SdlTextLayout::Build(fonts, runs, wrapWidth * scale, scaled(label.fontSize), label.lineSpacing);
    const SdlHAlign align = HorizontalOf(label.alignment);
    entry.width = std::ceil(layout.Width()) / scale;
    // At least one pixel, so that a prepared entry has a height above zero, as the test at the top
    // of this method needs.
    entry.height = std::max(1.f, std::ceil(layout.Height())) / scale;
    if (!layout.Lines().empty()) {
        // The caret stands after the last line. lx is where that line starts inside the block
        // under its alignment.
        const auto& last = layout.Lines().back();
        float lx = 0.f;
        if (align == SdlHAlign::Center) lx = (layout.Width() - last.width) * 0.5f;
        else if (align == SdlHAlign::Right) lx = layout.Width() - last.width;
        entry.caretX = (lx + last.width) / scale;
        entry.caretTop = last.top / scale;
        entry.caretHeight = last.height / scale;
    }
    if (SDL_Surface* surface = layout.Rasterize(fonts, align)) {
        entry.texture = SDL_CreateTextureFromSurface(renderer, surface);
        if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        // The texture has its own copy of the pixels, so the surface is freed whether or not the
        // texture could be made.
        SDL_FreeSurface(surface);
        ++rasterizations;
    }
    return entry;
}

// Places a text block of bw x bh in the node's rectangle by its anchor. ExamineNode and DrawLabel
// both use it, which keeps recorded and drawn bounds alike. bx and by are the block's lower left
// corner in local space; snap is the screen shift already added to the quad.
void SdlRenderer::LabelQuad(Node& node, const Label& label, float bw, float bh, Vector2 quad[4], float& bx,
                            float& by, Vector2& snap) const {
    const Rect local = node.GetLocalRect();
    bx = local.x;
    switch (HorizontalOf(label.alignment)) {
    case SdlHAlign::Left: break;
    // A block wider than the node gives a negative difference and sticks out equally on both
    // sides.
    case SdlHAlign::Center: bx = local.x + (local.width - bw) * 0.5f; break;
    case SdlHAlign::Right: bx = local.x + local.width - bw; break;
    }
    // Local space is y-up: `by` is the block's bottom edge.
    by = local.y + (local.height - bh) * 0.5f;
    const int v = VerticalOf(label.alignment);
    if (v == 0) by = local.y + local.height - bh;
    else if (v == 2) by = local.y;

    const Affine2 world = node.GetWorldMatrix();
    auto toScreen = [&](float x, float y) { return ToScreen(world.Apply({x, y})); };
    // bottom-left, top-left, top-right, bottom-right
    quad[0] = toScreen(bx, by);
    quad[1] = toScreen(bx, by + bh);
    quad[2] = toScreen(bx + bw, by + bh);
    quad[3] = toScreen(bx + bw, by);
    // Whole output pixels keep unrotated text crisp.
    auto pixelSnap = [&](float v) { return std::round(v * rasterScale) / rasterScale - v; };
    // Taken from the top left corner and added to all four, so the block moves without changing
    // size. At raster scale 1.5, x 10.1 is pixel 15.15, rounds to 15, and the shift is 10 - 10.1 =
    // -0.1.
    snap = {pixelSnap(quad[1].x), pixelSnap(quad[1].y)};
    for (int i = 0; i < 4; ++i) quad[i] += snap;
}

// Draws the cached text and, for the focused input, the caret bar. An empty label is prepared only
// for the caret, which needs the entry's measures.
void SdlRenderer::DrawLabel(Node& node, const Label& label, bool caret) {
    if (label.color.a <= 0.f) return;
    if (label.text().empty() && !caret) return;
    const Rect local = node.GetLocalRect();
    const float wrapWidth = label.horizontalOverflow == TextOverflow::Wrap ? std::max(local.width, 0.f) : 0.f;
    LabelEntry& entry = PrepareLabel(label, wrapWidth, label.GetFittedFontSize({local.width, local.height}));

    Vector2 quad[4];
    float bx = 0.f, by = 0.f;
    Vector2 snap;
    LabelQuad(node, label, entry.width, entry.height, quad, bx, by, snap);
    const float bh = entry.height;
    const Affine2 world = node.GetWorldMatrix();
    auto toScreen = [&](float x, float y) { return ToScreen(world.Apply({x, y})); };

    // White leaves the texture's colours alone, as they were rasterised in; only the alpha is
    // applied here.
    const Color tint{1.f, 1.f, 1.f, label.color.a};
    if (entry.texture) {
        SDL_FRect dst;
        int tw = 0, th = 0;
        if (AxisAligned(quad, dst) && SDL_QueryTexture(entry.texture, nullptr, nullptr, &tw, &th) == 0) {
            // Text is rasterised at its drawn size: make the copy exactly 1:1 after SDL's rounding
            // (a label scaled by an animation is stretched instead).
            if (std::abs(dst.w * outScaleX - tw) < 1.f && std::abs(dst.h * outScaleY - th) < 1.f) {
                // SDL truncates sizes, so half a pixel is added: a 120 pixel texture at scale 1.5
                // gets 120.5 / 1.5 units, which comes out as 120. Without it, rounding error could
                // give 119 and resample the text.
                dst.w = (tw + 0.5f) / outScaleX;
                dst.h = (th + 0.5f) / outScaleY;
            }
            if (Visible(dst)) {
                if (static_cast<int>(dst.w * outScaleX) != tw || static_cast<int>(dst.h * outScaleY) != th)
                    inexact = inexact || damaging;
                SDL_SetTextureColorMod(entry.texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(entry.texture, Color::ToByte(label.color.a));
                SDL_RenderCopyF(renderer, entry.texture, nullptr, &dst);
            }
        } else {
            // In the quad's order, starting bottom left. Texture v runs downwards, so the bottom
            // corners have v = 1.
            const Vector2 uv[4] = {{0.f, 1.f}, {0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}};
            DrawQuad(quad, uv, tint, entry.texture);
        }
    }
    if (caret && caretVisible) {
        // caretTop is measured down from the block's top, while local y points up.
        const float top = by + bh - entry.caretTop;
        // At least the font size tall, so an empty label still shows a full caret.
        const float bottom = top - std::max(entry.caretHeight, static_cast<float>(label.fontSize));
        const float x = bx + entry.caretX + 1.f;
        Vector2 bar[4] = {toScreen(x, bottom), toScreen(x, top), toScreen(x + 2.f, top), toScreen(x + 2.f, bottom)};
        // Moved by the same shift as the text, or the bar would drift against the letters by part
        // of a pixel.
        for (auto& p : bar) p += snap;
        DrawQuad(bar, nullptr, label.color, nullptr);
    }
}

// Succeeds only for an upright, unmirrored rectangle of some size, and then writes it to out. The
// strict comparisons also turn away quads of zero width or height.
bool SdlRenderer::AxisAligned(const Vector2 q[4], SDL_FRect& out) const {
    // bottom-left, top-left, top-right, bottom-right in screen space (y down)
    constexpr float EPS = 0.01f;
    if (std::abs(q[0].x - q[1].x) > EPS || std::abs(q[2].x - q[3].x) > EPS || std::abs(q[1].y - q[2].y) > EPS ||
        std::abs(q[0].y - q[3].y) > EPS)
        return false;
    // Mirrored or upside down: the general path maps the texture the right way round.
    if (!(q[2].x > q[1].x) || !(q[0].y > q[1].y)) return false;
    out = {q[1].x, q[1].y, q[2].x - q[1].x, q[0].y - q[1].y};
    return true;
}

// AxisAligned without the test for direction: mirrored and upside-down quads pass. DrawImage uses
// it to tell a flip from a real turn.
bool SdlRenderer::AxisParallel(const Vector2 q[4]) const {
    constexpr float EPS = 0.01f;
    return std::abs(q[0].x - q[1].x) <= EPS && std::abs(q[2].x - q[3].x) <= EPS && std::abs(q[1].y - q[2].y) <= EPS &&
           std::abs(q[0].y - q[3].y) <= EPS;
}

// Tests against the canvas and the current clip, in canvas units. Rectangles that merely touch an
// edge, or have no area, do not count.
bool SdlRenderer::Visible(const SDL_FRect& r) const {
    float x0 = 0.f, y0 = 0.f, x1 = LOGICAL_WIDTH, y1 = LOGICAL_HEIGHT;
    if (!clips.empty()) {
        const ClipRect& c = clips.back();
        x0 = std::max(x0, static_cast<float>(c.x));
        y0 = std::max(y0, static_cast<float>(c.y));
        x1 = std::min(x1, static_cast<float>(c.x + c.w));
        y1 = std::min(y1, static_cast<float>(c.y + c.h));
    }
    return r.w > 0.f && r.h > 0.f && r.x < x1 && r.y < y1 && r.x + r.w > x0 && r.y + r.h > y0;
}

// True means the rectangle is dealt with, also when there was nothing to show; false asks
// DrawImage to take the general path.
bool SdlRenderer::DrawRect(const SDL_FRect& dst, Color color, SDL_Texture* texture, const std::string* file,
                           const Rect& src) {
    const SDL_Color c = ToSdl(color);
    if (c.a == 0 || !Visible(dst)) return true;
    if (!texture) {
        // BlendFill may refuse the target's format; the renderer then does the blending.
        if (blitTarget && c.a < 255 && BlendFill(dst, c.r, c.g, c.b, c.a)) return true;
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        // Opaque, a plain fill: the renderer would blend every pixel only to get the same colour.
        if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_RenderFillRectF(renderer, &dst);
        // Draw turned blending on for the frame and later fills count on it.
        if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        return true;
    }
    // Sprite areas off whole pixels keep the sub-pixel mapping of the general path.
    int area[4] = {static_cast<int>(src.x), static_cast<int>(src.y), static_cast<int>(src.width),
                         static_cast<int>(src.height)};
    // A value that changes when cut to an integer, such as 10.5, has a fraction.
    if (area[0] != src.x || area[1] != src.y || area[2] != src.width || area[3] != src.height || area[2] <= 0 ||
        area[3] <= 0)
        return false;
    SDL_FRect dstRect = dst;
    bool opaque = false;
    int bounds[4];
    int texW = 0, texH = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &texW, &texH);
    // Whole-file sprites are trimmed to their visible pixels: transparent margins cost a blend each.
    if (file && area[0] == 0 && area[1] == 0 && area[2] == texW && area[3] == texH &&
        sprites.Coverage(*file, bounds, opaque)) {
        if (bounds[2] <= 0 || bounds[3] <= 0) return true; // nothing visible
        // Canvas units per source pixel. A 100 pixel wide file drawn 200 wide has kx = 2; if only
        // 60 pixels from x 10 are visible, the target starts 20 further right and is 120 wide.
        const float kx = dst.w / area[2], ky = dst.h / area[3];
        dstRect = {dst.x + bounds[0] * kx, dst.y + bounds[1] * ky, bounds[2] * kx, bounds[3] * ky};
        // The source area shrinks together with the target, so the visible pixels stay where they
        // were.
        std::copy(bounds, bounds + 4, area);
    }
    SDL_Rect srcRect{area[0], area[1], area[2], area[3]};
    SDL_Texture* drawn = texture;
    // SDL truncates the output size; a copy made at exactly that size blits without resampling.
    const int ow = static_cast<int>(dstRect.w * outScaleX), oh = static_cast<int>(dstRect.h * outScaleY);
    SDL_Color mod = c;
    if (file) {
        const uint8_t tint[4] = {c.r, c.g, c.b, c.a};
        if (const SdlTextureCache::Copy copy = sprites.GetScaled(*file, area, ow, oh, tint)) {
            if (copy.surface) {
                // Without a blit target a surface copy cannot be used, and the original texture is
                // drawn instead, tinted and scaled by the renderer.
                if (blitTarget) {
                    BlitCopy(copy.surface, dstRect);
                    return true;
                }
            } else {
                drawn = copy.texture;
                srcRect = {0, 0, ow, oh};
                mod = {255, 255, 255, 255}; // the copy carries the tint
            }
        }
    }
    // Tint, alpha and blend mode stay with a texture, and images can share one, so they are set
    // before each draw.
    SDL_SetTextureColorMod(drawn, mod.r, mod.g, mod.b);
    SDL_SetTextureAlphaMod(drawn, mod.a);
    // An opaque picture drawn at full alpha is a plain copy; blending it would change nothing.
    SDL_SetTextureBlendMode(drawn, opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (srcRect.w != ow || srcRect.h != oh) inexact = inexact || damaging;
    SDL_RenderCopyF(renderer, drawn, &srcRect, &dstRect);
    return true;
}

// Draws a sprite as a parallelogram onto the blit target, which must be set, as must image.sprite.
// topLeft, across and down are the picture's corner and its full edges in canvas units. False,
// before or from DrawTransformed, lets DrawImage fall back to a polygon.
bool SdlRenderer::DrawTurned(const Image& image, const Rect& src, Vector2 topLeft, Vector2 across, Vector2 down) {
    const int area[4] = {static_cast<int>(src.x), static_cast<int>(src.y), static_cast<int>(src.width),
                         static_cast<int>(src.height)};
    if (area[0] != src.x || area[1] != src.y || area[2] != src.width || area[3] != src.height) return false;
    SDL_Surface* pixels = sprites.Pixels(image.sprite->file);
    if (!pixels) return false;
    const SDL_Color c = ToSdl(image.color);
    TransformedBlit blit;
    // The corner gets the viewport offset and the scale; the edges are directions, so they are
    // only scaled.
    blit.originX = viewportX + topLeft.x * outScaleX;
    blit.originY = viewportY + topLeft.y * outScaleY;
    blit.exX = across.x * outScaleX;
    blit.exY = across.y * outScaleY;
    blit.eyX = down.x * outScaleX;
    blit.eyY = down.y * outScaleY;
    // The limits start as the full area, so nothing is left out if the cache has no coverage for
    // the file.
    blit.areaX = blit.limitX = area[0];
    blit.areaY = blit.limitY = area[1];
    blit.areaW = blit.limitW = area[2];
    blit.areaH = blit.limitH = area[3];
    int bounds[4];
    bool opaque = false;
    if (sprites.Coverage(image.sprite->file, bounds, opaque)) {
        blit.limitX = bounds[0];
        blit.limitY = bounds[1];
        blit.limitW = bounds[2];
        blit.limitH = bounds[3];
        if (bounds[2] <= 0 || bounds[3] <= 0) return true; // nothing visible
    }
    blit.tint[0] = c.r;
    blit.tint[1] = c.g;
    blit.tint[2] = c.b;
    blit.tint[3] = c.a;
    const SDL_Rect clip = OutputClip();
    if (clip.w <= 0 || clip.h <= 0) return true;
    // Whatever the renderer has queued lies beneath.
    SDL_RenderFlush(renderer);
    return DrawTransformed(pixels, blitTarget, clip, blit);
}

// A null uv is for untextured quads, such as the caret bar.
void SdlRenderer::DrawQuad(const Vector2 screen[4], const Vector2 uv[4], Color color, SDL_Texture* texture) {
    std::vector<Vector2> s(screen, screen + 4), t;
    if (uv) t.assign(uv, uv + 4);
    DrawPolygon(s, t, color, texture);
}

// Draws a fan around the first point, so the points must go round it in order; convex shapes and
// the radial fills of FillPolygon do. uv can be empty when there is no texture.
void SdlRenderer::DrawPolygon(const std::vector<Vector2>& screen, const std::vector<Vector2>& uv, Color color,
                              SDL_Texture* texture) {
    if (screen.size() < 3) return;
    const SDL_Color c = ToSdl(color);
    if (c.a == 0) return;
    float x0 = screen[0].x, y0 = screen[0].y, x1 = x0, y1 = y0;
    for (const Vector2& p : screen) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // Tested by the bounding box, which can let a shape through that only nears the clip, but does
    // not drop one that reaches it.
    if (!Visible(SDL_FRect{x0, y0, x1 - x0, y1 - y0})) return;
    inexact = inexact || damaging;
    std::vector<SDL_Vertex> verts(screen.size());
    for (size_t i = 0; i < screen.size(); ++i) {
        verts[i].position = {screen[i].x, screen[i].y};
        verts[i].color = c;
        verts[i].tex_coord = (texture && i < uv.size()) ? SDL_FPoint{uv[i].x, uv[i].y} : SDL_FPoint{0.f, 0.f};
    }
    std::vector<int> indices;
    indices.reserve((screen.size() - 2) * 3);
    // Five points give the triangles (0,1,2), (0,2,3) and (0,3,4): always two fewer than points.
    for (size_t i = 1; i + 1 < screen.size(); ++i) {
        indices.push_back(0);
        indices.push_back(static_cast<int>(i));
        indices.push_back(static_cast<int>(i + 1));
    }
    SDL_RenderGeometry(renderer, texture, verts.data(), static_cast<int>(verts.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

// Drops textures of labels no longer in the tree. The map's keys are label addresses that may
// outlive their labels, so they are only compared and never followed.
void SdlRenderer::EvictUnusedLabels(Engine& engine) {
    // A label still in the tree keeps its texture, shown or not (a hidden tab's, warmed ahead).
    VisitAll(engine, [&](Node& node, bool) {
        if (const auto* label = node.GetComponent<Label>())
            if (auto it = labels.find(label); it != labels.end()) it->second.lastUsed = frame;
        return true;
    });
    for (auto it = labels.begin(); it != labels.end();) {
        // Labels found above have an age of zero, so only those gone for longer than the limit are
        // removed.
        if (frame - it->second.lastUsed > LABEL_TEXTURE_TTL) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            // erase hands back the next entry, which keeps the loop going after its current one is
            // gone.
            it = labels.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace hero
