#pragma once
#include "platform/engine/Component.h"

namespace hero {

// Marks a repeated widget with an integer id so screens can collect them.
class UINode : public Component {
public:
    int ID = 0;
};

} // namespace hero
