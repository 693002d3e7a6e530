/*
 * Flies a node from one element to another. Init finds the particle effect and belongs before
 * Setup, which places the node and draws its speed and delay. Update then drifts upward until the
 * delay is over and homes in on the target until it is within ARRIVE_DISTANCE.
 */
#include "presentation/UIProductMoveEffect.h"

#include <cmath>

#include "platform/engine/Node.h"
#include "platform/engine/ParticleEffect.h"
#include "platform/engine/Random.h"

namespace hero {

namespace {
void SetWorldPosition(Node* n, Vector2 world) {
    Node* p = n->parent();
    if (!p) {
        n->SetLocalPosition(world);
        return;
    }
    Affine2 inv;
    // A parent scaled to zero has no inverse; the node then stays where it is.
    if (p->GetWorldMatrix().Inverse(inv))
        n->SetLocalPosition(inv.Apply(world));
}
} // namespace

Vector2 UIProductMoveEffect::WorldUnits(Node* n) const { return n->GetWorldPosition() / UNIT; }

void UIProductMoveEffect::MoveBy(Vector2 unitsDelta) {
    SetWorldPosition(node, node->GetWorldPosition() + unitsDelta * UNIT);
}

void UIProductMoveEffect::Init() { particle = node->GetComponentInChildren<ParticleEffect>(true); }

void UIProductMoveEffect::Setup(Node* _root_pos, Node* _target_pos, std::function<void()> _onend) {
    RootPos = _root_pos;
    TargetPos = _target_pos;
    if (!RootPos || !TargetPos)
        return;
    SetWorldPosition(node, RootPos->GetWorldPosition());
    if (_onend)
        OnMoveEnd = std::move(_onend);
    float angle = Random::Range(0.f, 0.2f) * (Random::Range(0, 2) == 0 ? -1.f : 1.f) * 0.01745329f;
    direction = {-std::sin(angle), std::cos(angle)};
    dis = (WorldUnits(TargetPos) - WorldUnits(RootPos)).Length();
    spd = Random::Range(10.f, 30.f);
    Wait_Timer = Random::Range(0.05f, 0.1f);
    if (particle)
        particle->Play(true);
}

void UIProductMoveEffect::Update(float t) {
    if (!TargetPos)
        return;
    if (Wait_Timer > 0.f) {
        Wait_Timer -= t;
        MoveBy(direction * spd * t);
        return;
    }
    Vector2 toTarget = WorldUnits(TargetPos) - WorldUnits(node);
    float current = toTarget.Length();
    if (current > ARRIVE_DISTANCE) {
        // The speed grows as the gap closes: with spd 20, a path of 6 and 2 left, it is 20 + (6 -
        // 2) = 24 units per second.
        MoveBy(direction * (spd + (dis - current)) * t);
        direction = Vector2::Lerp(direction, toTarget.Normalized(), TURN);
        return;
    }
    if (particle)
        particle->Stop(true);
    // Cleared before the callback, so it runs once and may call Setup for a new flight. The
    // callback is copied first because Setup can replace OnMoveEnd while it runs.
    TargetPos = nullptr;
    if (auto end = OnMoveEnd)
        end();
}

} // namespace hero
