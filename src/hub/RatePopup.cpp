/*
 * Shows and hides the rating panel by toggling its root, whose active state is also the open test.
 */
#include "hub/RatePopup.h"

#include "platform/engine/Node.h"

namespace hero {

bool RatePopup::isOnPopup() const { return Root && Root->activeSelf(); }
void RatePopup::SetPopup() { Root->SetActive(true); }
void RatePopup::SetOffPopup() { Root->SetActive(false); }

} // namespace hero
