#pragma once
#include <cstdint>

namespace hero {

// One player's result of a battle, as the battle server decided it.
class ResultInfo {
public:
    ResultInfo() = default;
    ResultInfo(int64_t _memberUID, int _rank, int64_t _totalPoint, int64_t _rewardGold, int64_t _rewardAddGold,
               int _boxType, int _isSuccessTakeBox, int _rankPoint)
        : MemberUID(_memberUID), Rank(_rank), TotalPoint(_totalPoint), RewardGold(_rewardGold),
          RewardAddGold(_rewardAddGold), BoxType(_boxType), isSuccessTakeBox(_isSuccessTakeBox),
          RankPoint(_rankPoint) {}

    int64_t MemberUID = 0;
    int Rank = 0;
    int64_t TotalPoint = 0;
    int64_t RewardGold = 0;
    int64_t RewardAddGold = 0;
    int BoxType = 0;
    int isSuccessTakeBox = 0; // 0: a box of BoxType was won
    int RankPoint = 0;

    bool operator==(const ResultInfo&) const = default;
};

} // namespace hero
