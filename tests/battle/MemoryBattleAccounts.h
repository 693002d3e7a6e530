/*
 * Stands in for the account store in battle tests. Tests add members and set the public switches
 * first; the server then looks members up at login and books results through CreditResult, and the
 * test reads the outcome from Credits and TotalsOf. One mutex guards the maps and the list, and
 * readers get copies.
 */
#pragma once
#include <map>
#include <mutex>
#include <vector>

#include "server/battle/BattleAccounts.h"

namespace herotest {

// Accounts held in memory; every credit is recorded and applied to the member's totals.
class MemoryBattleAccounts : public heroserver::BattleAccounts {
public:
    struct Totals {
        std::int64_t gold = 0;
        int rankPoint = 0;
        std::vector<int> boxes;
    };

    // Adding a uid again replaces the member but leaves its totals alone.
    void Add(const heroserver::BattleMember& m) {
        std::lock_guard lock(mutex);
        members[m.memberUID] = m;
    }
    std::optional<heroserver::BattleMember> LookupMember(std::int64_t uid) override {
        std::lock_guard lock(mutex);
        auto it = members.find(uid);
        if (it == members.end())
            return std::nullopt;
        return it->second;
    }
    heroserver::BattleCreditOutcome CreditResult(const heroserver::BattleCredit& c) override {
        std::lock_guard lock(mutex);
        // Recorded before the failure check, so a refused credit still shows up in Credits().
        credits.push_back(c);
        heroserver::BattleCreditOutcome out;
        if (failCredits) {
            out.error = "store unavailable";
            return out;
        }
        Totals& t = totals[c.memberUID];
        t.gold += c.rewardGold;
        t.rankPoint += c.rankPoint;
        out.credited = true;
        // The limit is per member: with 4 slots a fifth box is refused, while its gold and rank
        // points stay booked.
        if (c.boxType > 0 && static_cast<int>(t.boxes.size()) < freeBoxSlots) {
            t.boxes.push_back(c.boxType);
            out.boxTaken = true;
        }
        out.questItemID = questItemID;
        return out;
    }
    std::vector<heroserver::BattleCredit> Credits() {
        std::lock_guard lock(mutex);
        return credits;
    }
    Totals TotalsOf(std::int64_t uid) {
        std::lock_guard lock(mutex);
        // A uid never credited gets a new entry of zeros.
        return totals[uid];
    }

    // Tests write these switches without the lock, so set them before the server starts.
    int freeBoxSlots = 4;
    int questItemID = 0;
    bool failCredits = false;

private:
    std::mutex mutex;
    std::map<std::int64_t, heroserver::BattleMember> members;
    std::map<std::int64_t, Totals> totals;
    std::vector<heroserver::BattleCredit> credits;
};

inline heroserver::BattleMember Member(std::int64_t uid, const std::string& nickname, std::int64_t attack = 100) {
    heroserver::BattleMember m;
    m.memberUID = uid;
    m.nickname = nickname;
    m.skinID = 1;
    m.shirtsID = 27;
    m.pantsID = 49;
    m.fireType = 2;
    m.bossLevel = 3;
    m.attackPoint = attack;
    // Halves and quarters round down: attack 100 gives 50 and 25, attack 5 gives 2 and 1.
    m.criticalAttackPoint = attack / 2;
    m.superPowerPoint = attack / 4;
    m.evasionPoint = 0;
    return m;
}

} // namespace herotest
