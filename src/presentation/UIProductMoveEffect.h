#pragma once
#include <functional>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Vector2.h"

namespace hero {

class Node;
class ParticleEffect;

// A reward particle that bursts out of one element and homes in on another (a currency icon).
// Speeds and distances are in canvas units of UNIT pixels.
class UIProductMoveEffect : public Behaviour {
public:
    static constexpr float UNIT = 100.f;
    static constexpr float ARRIVE_DISTANCE = 0.2f;
    static constexpr float TURN = 0.05f;

    Node* RootPos = nullptr;
    Node* TargetPos = nullptr;
    Vector2 direction{0.f, 1.f};
    float dis = 0.f;
    float spd = 0.f;
    float Wait_Timer = 0.f;
    ParticleEffect* particle = nullptr;
    std::function<void()> OnMoveEnd;

    void Init();
    void Setup(Node* _root_pos, Node* _target_pos, std::function<void()> _onend = nullptr);

protected:
    void Update(float t) override;

private:
    Vector2 WorldUnits(Node* n) const;
    void MoveBy(Vector2 unitsDelta);
};

} // namespace hero
