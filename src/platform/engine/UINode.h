#pragma once
#include "platform/engine/Component.h"

namespace hero {

// Marks a repeated widget with an integer id so screens can collect them.
class UINode : public Component {
public:
    int ID = -1;  // -1 until the screen that builds it assigns one
};

} // namespace hero
