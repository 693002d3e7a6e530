#include "hub/RankingPopup.h"

namespace hero {

void RankingPopup::SetOnRankUI() {}
void RankingPopup::SetRankUIInfo() {}
void RankingPopup::SetRankState(int _id) {}
void RankingPopup::SetRankListScrollNodes() {}

} // namespace hero
