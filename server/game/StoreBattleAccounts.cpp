/*
 * Lets the battle side read and credit accounts held by the game service, and decides who may take
 * a seat there. Game requests leave the member's address and time in a table in memory, which
 * MayLogin later checks under the same mutex. LookupMember turns an account into battle stats with
 * a damage ceiling, and CreditResult books a finished battle in a single account update.
 */
#include "server/game/StoreBattleAccounts.h"

#include <algorithm>
#include <cmath>

#include "server/game/GameRules.h"
#include "server/game/GameService.h"

namespace heroserver {

namespace {
// The battle clock, to turn a battle's damage into an average per second for the ranking.
constexpr std::int64_t BATTLE_SECONDS = 30;
} // namespace

void StoreBattleAccounts::NoteGameRequest(std::int64_t memberUID, const std::string& peer) {
    if (memberUID <= 0 || peer.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(seenMutex_);
    // One entry per account that ever played since start; stale ones go when the table grows.
    if (seen_.size() > pruneAt_) {
        std::erase_if(seen_, [&](const auto& e) { return now - e.second.at > confirmWindow_; });
        pruneAt_ = std::max<std::size_t>(100000, seen_.size() * 2);
    }
    // The newest request replaces the earlier address, so a member who changes networks can be
    // seated only from the latest one.
    Seen& s = seen_[memberUID];
    s.peer = peer;
    s.at = now;
}

// A member with no entry is refused while a window is set. The table starts empty with the
// process, so after a restart a game request must come first.
bool StoreBattleAccounts::MayLogin(std::int64_t memberUID, const std::string& peer) {
    if (confirmWindow_.count() <= 0) return true;
    std::lock_guard<std::mutex> lock(seenMutex_);
    auto it = seen_.find(memberUID);
    return it != seen_.end() && it->second.peer == peer && std::chrono::steady_clock::now() - it->second.at <= confirmWindow_;
}

// The result is filled only inside the read callback and stays empty if that never runs. One
// reading of the clock judges both fire and buffs, and an end time equal to it still counts as
// running.
std::optional<BattleMember> StoreBattleAccounts::LookupMember(std::int64_t memberUID) {
    std::optional<BattleMember> out;
    const RulesData& rules = service_.Rules();
    const std::int64_t now = service_.Now();
    service_.ReadAccount(memberUID, [&](const Account& a) {
        const Account::Member& m = a.member;
        rules::Totals t = rules::TotalStats(a, rules);
        BattleMember b;
        b.memberUID = m.memberUID;
        b.nickname = m.nickname;
        b.skinID = m.skinID;
        b.shirtsID = m.shirtsID;
        b.pantsID = m.pantsID;
        b.hairID = m.hairID;
        b.faceID = m.faceID;
        b.headID = m.headID;
        b.decoID = m.decoID;
        b.bossLevel = m.bossLevel;
        b.fireType = m.fireEndTime >= now ? m.fireType : 0;
        b.attackPoint = t.attack;
        b.criticalAttackPoint = t.criticalAttack;
        b.superPowerPoint = t.superPower;
        b.criticalRatePoint = t.criticalRate;
        b.evasionPoint = t.evasion;
        b.defencePoint = t.defence;
        // The strongest single hit the client can claim: a critical super power strike with the
        // running attack bonuses and the fire bonus.
        double attackBonus = 0;
        // Running buffs add up rather than multiply: one of each type gives 0.20, a factor of 1.2.
        for (const Account::Buff& buff : a.buffs) {
            if (buff.buffEndTime < now) continue;
            if (buff.buffType == 1) attackBonus += 0.05;
            if (buff.buffType == 2) attackBonus += 0.15;
        }
        double fire = 1.0;
        // Fire types 1 to 4 read config rows 23 to 26, each scaled by row 27. The max below keeps
        // a product under 1 from lowering the ceiling.
        if (b.fireType >= 1 && b.fireType <= 4)
            fire = static_cast<double>(rules.ConfigFloat(27)) * static_cast<double>(rules.ConfigFloat(22 + b.fireType));
        double top = static_cast<double>(t.attack + t.criticalAttack + t.superPower) * (1.0 + attackBonus) *
                     std::max(1.0, fire);
        // Rounded up so that a fractional hit still fits: stats totalling 201 with a bonus of 0.20
        // and no fire give 241.2, stored as 242.
        b.maxAttackDamage = static_cast<std::int64_t>(std::ceil(top));
        out = b;
    });
    return out;
}

BattleCreditOutcome StoreBattleAccounts::CreditResult(const BattleCredit& credit) {
    BattleCreditOutcome outcome;
    const RulesData& rules = service_.Rules();
    bool ok = service_.UpdateAccount(credit.memberUID, [&](Account& a) {
        Account::Member& m = a.member;
        // Negative gold, points or damage count as zero, so a credit never takes anything away.
        m.gold += std::max<std::int64_t>(0, credit.rewardGold);
        const std::int64_t points = std::max(0, credit.rankPoint);
        m.rankPointToday += points;
        m.rankPointTotal += points;
        m.battleCount += 1;
        const std::int64_t dps = std::max<std::int64_t>(0, credit.totalPoint) / BATTLE_SECONDS;
        // battleCount already includes this battle, so the old average weighs one less. An average
        // of 100 over three battles and then 4200 damage, which is 140 a second, gives (300 + 140)
        // / 4 = 110.
        m.avrAttackPointPerSecond = (m.avrAttackPointPerSecond * (m.battleCount - 1) + dps) / m.battleCount;
        if (credit.boxType > 0) outcome.boxTaken = rules::PutBoxInSlot(a, rules, credit.boxType);
        rules::AddQuestProgress(a, rules, rules::QUEST_TYPE_BATTLE, 1);
        if (credit.rank == 1) rules::AddQuestProgress(a, rules, rules::QUEST_TYPE_RANK_FIRST, 1);
        // Quest items drop only while a collecting quest runs, one per battle.
        if (a.quest.questID > 0 && a.quest.state == rules::QUEST_STATE_PROGRESS) {
            const RulesData::QuestRow* q = rules.Quest(a.quest.questID);
            if (q && q->questType == rules::QUEST_TYPE_GET_ITEM) {
                std::vector<int> questItems;
                for (const RulesData::ItemRow& it : rules.Items())
                    if (it.itemType == 0) questItems.push_back(it.itemID);
                if (!questItems.empty()) {
                    // The monster picks the item, so the same monster gives the same one while the
                    // table is unchanged: UID 7 with three quest items takes index 1. Taking the
                    // absolute value keeps a negative UID from yielding a wrong index.
                    outcome.questItemID =
                        questItems[static_cast<std::size_t>(std::abs(credit.monsterUID)) % questItems.size()];
                    a.AddItem(outcome.questItemID, 1);
                    rules::AddQuestProgress(a, rules, rules::QUEST_TYPE_GET_ITEM, 1);
                }
            }
        }
        return true;
    });
    outcome.credited = ok;
    // The callback may have filled the outcome before the update failed, so box and item are
    // cleared lest the battle report rewards that were not credited.
    if (!ok) {
        outcome.boxTaken = false;
        outcome.questItemID = 0;
        outcome.error = "the account " + std::to_string(credit.memberUID) + " could not be credited";
    }
    return outcome;
}

} // namespace heroserver
