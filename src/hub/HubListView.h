#pragma once
#include <string>

#include "platform/engine/Vector2.h"

namespace hero {

class Node;
class ScrollView;

// A masked, vertically scrolled area with its content anchored at the top (what the recycled
// lists of the boss list, the ranking and the mailbox scroll).
struct HubListView {
    Node* view = nullptr;
    Node* content = nullptr;
    ScrollView* scroll = nullptr;

    static HubListView Create(Node* parent, const std::string& name, const std::string& contentName, Vector2 pos,
                              Vector2 size);
    // Sets the content's height and scrolls to content y (clamped to the list).
    void SetContent(float height, float y) const;
};

} // namespace hero

namespace hero {
class Image;
struct Sprite;
// Shows a sprite on a picture; without one the picture draws nothing (not a blank box).
void HubSetSprite(Image* image, const Sprite* sprite);
} // namespace hero
