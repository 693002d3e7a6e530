#pragma once
#include <string>

#include "platform/engine/Behaviour.h"

namespace hero {

// Restarts an effect each time its node is switched on: the pooled effects are switched off and
// on again after placing so that their clip and particles play from the start. With
// `hideOnEnd` the node hides itself when any of its clips ends, so a finished effect leaves the screen.
class ObjectPlayOnEnable : public Behaviour {
public:
    std::string clip;       // played on the node's Animator; "" plays nothing
    bool particles = true;  // also restarts the node's particle effects
    bool hideOnEnd = false;

protected:
    void OnEnable() override;
    void Start() override;

private:
    void Restart();
    bool hooked_ = false;
};

} // namespace hero
