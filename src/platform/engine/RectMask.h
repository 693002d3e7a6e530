#pragma once
#include "platform/engine/Component.h"

namespace hero {

// Clips drawing and hit tests of the node's children to its rect (scroll view viewports).
class RectMask : public Component {
public:
    RectMask() { kinds |= KIND_MASK; }
};

} // namespace hero
