#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace heroserver {

// What the battle server needs to know of a member: how to show the hero to the room and what
// its statistics allow it to deal.
struct BattleMember {
    std::int64_t memberUID = -1;
    std::string nickname;
    // Equipped costume (equipment ids; 0 or less for none).
    int skinID = 0, shirtsID = 0, pantsID = 0, hairID = 0, faceID = 0, headID = 0, decoID = 0;
    int bossLevel = 0;
    int fireType = 0;
    // Current statistics with equipment, as the client computes its damage from them.
    std::int64_t attackPoint = 0;
    std::int64_t criticalAttackPoint = 0;
    std::int64_t superPowerPoint = 0;
    float criticalRatePoint = 0;
    float evasionPoint = 0;
    float defencePoint = 0;
    // The most one reported attack may claim, bonuses and fire power included. 0 lets the battle
    // server derive a generous bound from the three integer statistics.
    std::int64_t maxAttackDamage = 0;
};

// One player's result, to be written to the account in one transaction.
struct BattleCredit {
    std::int64_t memberUID = -1;
    std::int64_t monsterUID = 0;
    bool monsterKilled = false;
    int playerCount = 0;          // seats taken at the end, bots included
    int rank = 0;                 // 1 = most damage
    std::int64_t totalPoint = 0;  // damage dealt in this battle
    std::int64_t rewardGold = 0;  // gold to add
    int boxType = 0;              // box to place in a free box slot; 0 = none
    int rankPoint = 0;            // ranking points to add
};

struct BattleCreditOutcome {
    bool credited = false;  // false: nothing was written (error says why)
    bool boxTaken = false;  // the box found a free slot
    int questItemID = 0;    // quest item won in this battle (0: none)
    std::string error;
};

// The battle server's view of the account store. Called from the battle server's own thread;
// implementations must be safe to call from there while the game server serves requests.
class BattleAccounts {
public:
    virtual ~BattleAccounts() = default;
    // The member, or nullopt when no such account exists (the login is refused).
    virtual std::optional<BattleMember> LookupMember(std::int64_t memberUID) = 0;
    // Whether a LOGIN naming `memberUID` may be seated when it comes from `peer` (an address).
    // The packet carries nothing else to check it by; a store that knows where its players'
    // game requests come from says no to a number sent from elsewhere.
    virtual bool MayLogin(std::int64_t /*memberUID*/, const std::string& /*peer*/) { return true; }
    // Adds the result's gold, ranking points and box to the account.
    virtual BattleCreditOutcome CreditResult(const BattleCredit& credit) = 0;
};

} // namespace heroserver
