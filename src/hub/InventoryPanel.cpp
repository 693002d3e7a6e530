#include "hub/InventoryPanel.h"

namespace hero {

void InventoryPanel::SetInventoryType(int _type) {}
void InventoryPanel::SetInventoryScroll() {}
void InventoryPanel::SetInventoryScrollNodes() {}
void InventoryPanel::SetInventoryBtnState() {}
void InventoryPanel::SetInventoryCharacterState() {}
void InventoryPanel::RequestEquip() {}
void InventoryPanel::OpenSellPopup() {}
void InventoryPanel::RequestSell() {}

} // namespace hero
