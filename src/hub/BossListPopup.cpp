#include "hub/BossListPopup.h"

namespace hero {

void BossListPopup::SetOnBossUI() {}
void BossListPopup::SetBossUIInfo() {}
void BossListPopup::SetBossListScrollNodes() {}

} // namespace hero
