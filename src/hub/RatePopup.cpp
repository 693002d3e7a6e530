#include "hub/RatePopup.h"

#include "platform/engine/Node.h"

namespace hero {

bool RatePopup::isOnPopup() const { return Root && Root->activeSelf(); }
void RatePopup::SetPopup() {}
void RatePopup::SetOffPopup() {}

} // namespace hero
