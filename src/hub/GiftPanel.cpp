#include "hub/GiftPanel.h"

namespace hero {

void GiftPanel::SetGiftUIInfo() {}
void GiftPanel::SetGiftListScrollNodes() {}
void GiftPanel::GetMailGift(int _idx) {}

} // namespace hero
