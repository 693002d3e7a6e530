#include "platform/engine/Camera.h"

#include "platform/engine/Affine2.h"
#include "platform/engine/EngineState.h"
#include "platform/engine/Graphic.h"
#include "platform/engine/Rect.h"

namespace hero {

// The engine owns both cameras, so a reset gives fresh ones.
Camera* Camera::main() { return &Engine::Get().s_->mainCamera; }
Camera* Camera::ui() { return &Engine::Get().s_->uiCamera; }

namespace {

// One pass down the tree carrying the parent's world matrix and size, so a hit test of the whole
// screen stays linear in the number of nodes.
void RaycastWalk(Node& n, Vector2 world, const Affine2& parentWorld, Vector2 parentSize, Vector2 parentPivot, Node*& hit) {
    if (n.IsDestroyed() || !n.activeInHierarchy())
        return;
    Vector2 span = n.anchorMax - n.anchorMin;
    Vector2 size = Vector2::Scale(parentSize, span) + n.sizeDelta;
    Vector2 local = Vector2::Scale(parentSize, n.anchorMin + Vector2::Scale(span, n.pivot)) -
                    Vector2::Scale(parentPivot, parentSize) + n.anchoredPosition;
    Affine2 m = parentWorld * Affine2::TRS(local, n.localRotation, n.localScale);
    Affine2 inv;
    bool inside = false;
    if (m.Inverse(inv)) {
        Vector2 p = inv.Apply(world);
        Rect r{-n.pivot.x * size.x, -n.pivot.y * size.y, size.x, size.y};
        inside = r.Contains(p);
    }
    bool masks = false;
    for (const auto& c : n.components()) {
        if (c->IsDestroyed())
            continue;
        if (inside && c->HasKind(Component::KIND_GRAPHIC) && static_cast<Graphic*>(c.get())->raycastTarget)
            hit = &n;
        masks = masks || c->HasKind(Component::KIND_MASK);
    }
    if (!inside && masks)
        return; // masked children cannot be hit outside the mask
    for (const auto& child : n.children())
        RaycastWalk(*child, world, m, size, n.pivot, hit);
}

} // namespace

Node* Engine::Raycast(Vector2 screenPoint) {
    Node* hit = nullptr;
    Vector2 world = Camera::ui()->ScreenToWorldPoint(screenPoint);
    for (Node* top : GetRenderRoots()) {
        Node* root = top->parent();
        RaycastWalk(*top, world, root->GetWorldMatrix(), root->GetSize(), root->pivot, hit);
    }
    return hit;
}

} // namespace hero
