/*
 * Finds layout faults by flattening the scene tree into a list of drawn items and comparing their
 * screen rects. Walker::Visit goes depth first and appends pictures, texts and touch areas, so an
 * item's position in the list is its draw order, and it notes texts larger than their node. Run
 * then drops what later pictures hide, reports the faults of single items, and finally compares
 * the remaining texts in pairs. The occlusion and cover tests look only at later items, so they
 * can run only once the walk is complete.
 */
#include "platform/engine/LayoutCheck.h"

#include <algorithm>
#include <optional>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/PointerHandler.h"
#include "platform/engine/RectMask.h"

namespace hero {
namespace {

// Half a unit of slack: text metrics round to whole pixels.
constexpr float SLACK = 0.5f;
// Overlaps smaller than this on either axis are glyph edges touching, not a covered text.
constexpr float MIN_OVERLAP = 2.f;
// Images with a lower alpha are never recorded, so they neither hide nor cover anything.
constexpr float OCCLUDING_ALPHA = 0.5f;

// Rects that only share an edge do not intersect: spans 0..10 and 10..20 give x0 = x1 = 10, hence
// no result.
std::optional<Rect> Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    if (x1 <= x0 || y1 <= y0)
        return std::nullopt;
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

bool Covers(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x - SLACK && inner.y >= outer.y - SLACK && inner.x + inner.width <= outer.x + outer.width + SLACK &&
           inner.y + inner.height <= outer.y + outer.height + SLACK;
}

// Takes the minimum and maximum over all four corners, since a rotated node's extremes may lie at
// any of them. World y points up and screen y down, so on a 1280-high screen a world span of
// 100..150 becomes 1130..1180.
Rect ScreenBounds(const Node& node, const Rect& local) {
    const Affine2 world = node.GetWorldMatrix();
    const Vector2 corners[4] = {{local.x, local.y}, {local.x, local.y + local.height},
                                {local.x + local.width, local.y + local.height}, {local.x + local.width, local.y}};
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Vector2& c : corners) {
        const Vector2 w = world.Apply(c);
        const Vector2 s{w.x, Camera::SCREEN_HEIGHT - w.y};
        x0 = std::min(x0, s.x);
        x1 = std::max(x1, s.x);
        y0 = std::min(y0, s.y);
        y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// The rect the text is drawn in, local units, placed in the node's rect as the renderers do.
Rect TextRect(const Label& label, const Rect& local, Vector2 drawn) {
    // The offsets go negative when the text is larger than the rect: 140 wide, centred in 100,
    // starts 20 left of the edge and spills equally on both sides. Local y points up, so upper
    // alignment adds the spare height and lower alignment adds none.
    float x = local.x;
    switch (label.alignment) {
    case TextAnchor::UpperCenter: case TextAnchor::MiddleCenter: case TextAnchor::LowerCenter:
        x = local.x + (local.width - drawn.x) * 0.5f;
        break;
    case TextAnchor::UpperRight: case TextAnchor::MiddleRight: case TextAnchor::LowerRight:
        x = local.x + local.width - drawn.x;
        break;
    default: break;
    }
    float y = local.y + (local.height - drawn.y) * 0.5f;
    switch (label.alignment) {
    case TextAnchor::UpperLeft: case TextAnchor::UpperCenter: case TextAnchor::UpperRight:
        y = local.y + local.height - drawn.y;
        break;
    case TextAnchor::LowerLeft: case TextAnchor::LowerCenter: case TextAnchor::LowerRight:
        y = local.y;
        break;
    default: break;
    }
    return {x, y, drawn.x, drawn.y};
}

// One thing the walk found on the screen. A node can yield up to three of these: its picture, its
// text and its touch area.
struct Drawn {
    enum class What { Picture, Text, Control } what;
    Node* node;
    Rect rect; // screen space, clipped by masks
    // Index of this item in Walker::items; a later item is drawn on top.
    size_t order;
    bool free = false; // in a layer exempt from the overlap test
    const Label* label = nullptr;
};

struct Walker {
    const std::vector<std::string>& freeLayers;
    std::vector<Drawn> items;
    std::vector<LayoutProblem> overflows;

    // Records a node before its children, and its picture before its text, which matches what is
    // painted over what. `clip` is the screen area left by the masks above, or empty when there
    // are none, and `free` is inherited by the whole subtree.
    void Visit(Node& node, std::optional<Rect> clip, bool free) {
        if (!node.activeInHierarchy() || node.IsDestroyed())
            return;
        free = free || std::find(freeLayers.begin(), freeLayers.end(), node.name) != freeLayers.end();
        const Rect local = node.GetLocalRect();
        const Rect bounds = ScreenBounds(node, local);
        auto clipped = [&](const Rect& r) { return clip ? Intersect(r, *clip) : std::optional<Rect>(r); };

        if (const Image* img = node.GetComponent<Image>(); img && img->color.a >= OCCLUDING_ALPHA)
            if (auto r = clipped(bounds))
                items.push_back({Drawn::What::Picture, &node, *r, items.size(), free});
        if (const Label* label = node.GetComponent<Label>(); label && label->color.a > 0.f && !label->GetPlainText().empty()) {
            const Vector2 drawn = label->GetDrawnSize();
            const Rect textRect = ScreenBounds(node, TextRect(*label, local, drawn));
            if (auto r = clipped(textRect)) {
                items.push_back({Drawn::What::Text, &node, *r, items.size(), free, label});
                // Compares unclipped sizes in local units, so neither a mask nor the node's scale
                // affects the result. Text that is masked away entirely is not noted.
                if (drawn.x > local.width + SLACK || drawn.y > local.height + SLACK)
                    overflows.push_back({LayoutProblem::Kind::Overflow, node.GetPath(), {}, label->GetPlainText()});
            }
        }
        bool touchable = false;
        for (const auto& c : node.components())
            if (!c->IsDestroyed() && dynamic_cast<const PointerHandler*>(c.get()))
                if (auto* b = dynamic_cast<const Behaviour*>(c.get()); !b || b->enabled())
                    touchable = true;
        if (touchable && local.width > 0.f && local.height > 0.f)
            if (auto r = clipped(bounds))
                items.push_back({Drawn::What::Control, &node, *r, items.size()});

        std::optional<Rect> childClip = clip;
        // A mask clips the children but not the node's own items. `clipped` already applies the
        // outer clip, so nested masks narrow each other, and an empty result ends the walk of this
        // subtree.
        if (node.GetComponent<RectMask>()) {
            childClip = clipped(bounds);
            if (!childClip)
                return;
        }
        // The children list can change only between frames; a copy keeps the walk safe anyway.
        std::vector<Node*> kids;
        for (const auto& c : node.children())
            kids.push_back(c.get());
        for (Node* c : kids)
            Visit(*c, childClip, free);
    }

    // Hidden behind a later picture that covers it whole: a popup and its dim, a panel, a tab's
    // lit face with its own label.
    bool Occluded(const Drawn& d) const {
        // Only the part on the screen can be seen.
        const Rect screen{0.f, 0.f, Camera::SCREEN_WIDTH, Camera::SCREEN_HEIGHT};
        // Cutting to the screen first lets a screen-sized dim hide a control that sticks out past
        // the edge: for a control at x -20..50, only 0..50 has to be covered.
        const std::optional<Rect> seen = Intersect(d.rect, screen);
        if (!seen)
            return true;
        // Pictures below the item's own node are part of it, like the icon of a button, and do not
        // hide it. One picture must cover the whole visible part; several that do so together are
        // not added up.
        for (size_t j = d.order + 1; j < items.size(); ++j)
            if (items[j].what == Drawn::What::Picture && !items[j].node->IsChildOf(d.node) && Covers(items[j].rect, *seen))
                return true;
        return false;
    }
    // A picture drawn over part of the text (an icon, a bubble, a spark) hides that part.
    const Drawn* CoveredBy(const Drawn& d) const {
        // Returns the first such picture in draw order, so a text gets at most one Covered report
        // however many pictures lie on it. Unlike in Occluded, pictures in free layers are passed
        // over.
        for (size_t j = d.order + 1; j < items.size(); ++j) {
            const Drawn& o = items[j];
            if (o.what != Drawn::What::Picture || o.free || o.node->IsChildOf(d.node))
                continue;
            if (auto r = Intersect(o.rect, d.rect); r && r->width >= MIN_OVERLAP && r->height >= MIN_OVERLAP)
                return &o;
        }
        return nullptr;
    }
};

} // namespace

const char* LayoutCheck::KindName(LayoutProblem::Kind kind) {
    switch (kind) {
    case LayoutProblem::Kind::Overflow: return "overflow";
    case LayoutProblem::Kind::Offscreen: return "offscreen";
    case LayoutProblem::Kind::Overlap: return "overlap";
    case LayoutProblem::Kind::Covered: return "covered";
    }
    return "?";
}

// The order of the render roots carries over into the item order, so pictures of a later root can
// hide items of an earlier one.
std::vector<LayoutProblem> LayoutCheck::Run(const std::vector<std::string>& freeLayers) {
    Walker w{freeLayers, {}, {}};
    for (Node* root : Engine::Get().GetRenderRoots())
        w.Visit(*root, std::nullopt, false);

    std::vector<LayoutProblem> out;
    // Points into w.items, which must not grow from here on.
    std::vector<const Drawn*> texts;
    const Rect screen{0.f, 0.f, static_cast<float>(Camera::SCREEN_WIDTH), static_cast<float>(Camera::SCREEN_HEIGHT)};
    for (const Drawn& d : w.items) {
        if (d.what == Drawn::What::Picture || w.Occluded(d))
            continue;
        if (d.what == Drawn::What::Control) {
            // The rect is already cut by masks, so a list row scrolled partly out of its mask is
            // judged by its visible part only.
            if (!Covers(screen, d.rect))
                out.push_back({LayoutProblem::Kind::Offscreen, d.node->GetPath(), {}, {}});
            continue;
        }
        if (!Intersect(d.rect, screen))
            continue;
        // Overflows wait until here so that those of hidden texts are dropped. Texts in free
        // layers still report them, as the free test comes afterwards.
        for (const LayoutProblem& p : w.overflows)
            if (p.node == d.node->GetPath())
                out.push_back(p);
        if (d.free)
            continue;
        texts.push_back(&d);
        if (const Drawn* cover = w.CoveredBy(d))
            out.push_back({LayoutProblem::Kind::Covered, d.node->GetPath(), cover->node->GetPath(), d.label->GetPlainText()});
    }
    // Starting j after i reports each pair once: texts A, B and C give A-B, A-C and B-C, with the
    // earlier drawn one as `node`.
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j)
            if (auto r = Intersect(texts[i]->rect, texts[j]->rect); r && r->width >= MIN_OVERLAP && r->height >= MIN_OVERLAP)
                out.push_back({LayoutProblem::Kind::Overlap, texts[i]->node->GetPath(), texts[j]->node->GetPath(),
                               texts[i]->label->GetPlainText() + " / " + texts[j]->label->GetPlainText()});
    return out;
}

} // namespace hero
