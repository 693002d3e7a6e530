/*
 * Builds a vertically scrolling, clipped area and positions its content within valid limits, and
 * sets pictures so that a missing sprite stays invisible. Create leaves the content at zero
 * height, so SetContent has to follow once the list's length is known.
 */
#include "hub/HubListView.h"

#include <algorithm>

#include "kit/LayoutBuilder.h"
#include "kit/PopupManager.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/Image.h"
#include "platform/engine/Node.h"
#include "platform/engine/RectMask.h"
#include "platform/engine/ScrollView.h"

namespace hero {

HubListView HubListView::Create(Node* parent, const std::string& name, const std::string& contentName, Vector2 pos,
                                Vector2 size) {
    HubListView v;
    v.view = LayoutBuilder(parent).Panel(name, pos, size).node();
    v.view->AddComponent<RectMask>();
    // Clear but hit-testable, so a drag anywhere in the list scrolls it.
    Image* hit = v.view->AddComponent<Image>();
    hit->color = Color::Clear();
    hit->raycastTarget = true;
    v.content = Node::Create(contentName, v.view);
    // Anchor and pivot both sit at the top centre, so a change of height grows the content
    // downwards and y 0 means the top of the list.
    v.content->anchorMin = v.content->anchorMax = {0.5f, 1.f};
    v.content->pivot = {0.5f, 1.f};
    v.content->sizeDelta = {size.x, 0.f};
    v.content->anchoredPosition = {0.f, 0.f};
    v.scroll = v.view->AddComponent<ScrollView>();
    v.scroll->content = v.content;
    v.scroll->viewport = v.view;
    v.scroll->horizontal = false;
    v.scroll->vertical = true;
    return v;
}

void HubListView::SetContent(float height, float y) const {
    content->sizeDelta.y = std::max(0.f, height);
    // The range is the part that does not fit. With height 1000 in a view of 600 it is 400, so y
    // 500 becomes 400; with height 300 it is 0 and the list stays at the top.
    const float range = std::max(0.f, content->sizeDelta.y - view->GetSize().y);
    content->anchoredPosition.y = std::clamp(y, 0.f, range);
    // Left-over scroll movement would otherwise carry the list away from the position just set.
    scroll->StopMovement();
}

} // namespace hero

namespace hero {
void HubSetSprite(Image* image, const Sprite* sprite) {
    if (!image)
        return;
    // The colour is overwritten too, so a tint set earlier is lost.
    image->sprite = sprite;
    image->color = sprite ? Color::White() : Color::Clear();
}
} // namespace hero
