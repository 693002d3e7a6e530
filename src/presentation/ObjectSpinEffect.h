#pragma once
#include <vector>

#include "platform/engine/Behaviour.h"

namespace hero {

class ParticleEffect;

// Starts and stops particle groups by index (with their children).
class ObjectSpinEffect : public Behaviour {
public:
    std::vector<ParticleEffect*> Targets;
    void PlayEffect(int _id);
    void StopEffect(int _id);
};

} // namespace hero
