#include "hub/ShopPanel.h"

namespace hero {

void ShopPanel::SetShopBase(Node* _base) {}
void ShopPanel::SetShopEquipList() {}
void ShopPanel::SetShop() {}
void ShopPanel::SetShopInfo(int _id) {}
void ShopPanel::ShopEquipUpdate() {}
void ShopPanel::ShopBuffUpdate() {}
void ShopPanel::SetShopUpgradeInfo() {}
void ShopPanel::SetShopBuffSlot(int _id) {}

} // namespace hero
