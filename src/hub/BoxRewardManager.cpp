#include "hub/BoxRewardManager.h"

#include "platform/engine/Node.h"

namespace hero {

bool BoxRewardManager::isOnPopup() const { return Root && Root->activeSelf(); }
void BoxRewardManager::SetReward(const JsonValue& N) {}
void BoxRewardManager::SkipEffect() {}

} // namespace hero
