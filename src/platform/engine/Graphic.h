#pragma once
#include "platform/engine/Color.h"
#include "platform/engine/Component.h"

namespace hero {

// Something drawn in the node's rect. Raycast targets take part in hit tests (topmost wins).
class Graphic : public Component {
public:
    Graphic() { kinds |= KIND_GRAPHIC; }
    Color color = Color::White();
    bool raycastTarget = true;
};

} // namespace hero
