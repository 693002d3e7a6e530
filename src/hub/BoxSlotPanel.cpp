#include "hub/BoxSlotPanel.h"

namespace hero {

void BoxSlotPanel::SetBoxList() {}
void BoxSlotPanel::SetBoxListUpdate() {}
void BoxSlotPanel::SetBoxPopup(int _slot) {}
void BoxSlotPanel::SetBoxPopupUpdate() {}
void BoxSlotPanel::SetBuffList() {}
void BoxSlotPanel::SetBuffListUpdate() {}
bool BoxSlotPanel::isOnBoxPopup() const { return false; }
void BoxSlotPanel::SetOffBoxPopup() {}

} // namespace hero
