#pragma once
#include "platform/engine/Behaviour.h"

namespace hero {

// Hides its element when the element's animation ends, while switched on.
class ObjectDisableOnAnimationEnd : public Behaviour {
public:
    bool isActive = true;
    void SetDisable();

protected:
    // Listens for the end of the element's clips unless the owner wired the end itself.
    void Start() override;
};

} // namespace hero
