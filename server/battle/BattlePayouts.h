#pragma once
#include <array>
#include <cstdint>

namespace heroserver {

// What a battle pays by rank (index rank - 1): a killed monster pays the win rows, a battle
// lost the loss rows. Read from the rules file ("battlePayouts" in serverRules.json).
struct BattlePayouts {
    static constexpr int RANKS = 5;
    std::array<std::int64_t, RANKS> goldWin{}, goldLose{};
    std::array<int, RANKS> boxWin{}, boxLose{};
    std::array<int, RANKS> rankPointWin{}, rankPointLose{};
    bool loaded = false; // false: no rules were given, and a battle server refuses to start
};

} // namespace heroserver
