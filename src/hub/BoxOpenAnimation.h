#pragma once
#include "platform/engine/Behaviour.h"

namespace hero {

class Node;

// The box opening of the reward presentation: the closed box shakes and swells, then the open
// box pops in. Restarted by hiding and showing its node; runs on game time.
class BoxOpenAnimation : public Behaviour {
public:
    static constexpr float LENGTH = 1.f;    // seconds, the presentation shows the board after it
    static constexpr float OPEN_AT = 0.85f; // when the lid comes off

    Node* Before = nullptr;
    Node* After = nullptr;
    float time = 0.f;

protected:
    void OnEnable() override;
    void Update(float dt) override;

private:
    void Pose();
};

} // namespace hero
