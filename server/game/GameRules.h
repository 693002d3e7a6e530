#pragma once
#include <cstdint>
#include <random>
#include <string>

#include "server/game/RulesData.h"
#include "server/store/Account.h"
#include "server/store/AccountStore.h"

// Rules shared by several requests and by the battle credits. Everything here works on an
// account in memory; the caller saves it inside its transaction.
namespace heroserver::rules {

inline constexpr int QUEST_TYPE_BATTLE = 1;
inline constexpr int QUEST_TYPE_RANK_FIRST = 2;
inline constexpr int QUEST_TYPE_TRAINING = 3;
inline constexpr int QUEST_TYPE_GET_BUFF = 4;
inline constexpr int QUEST_TYPE_GET_ITEM = 5;
inline constexpr int QUEST_TYPE_GET_EQUIP_D = 6;
inline constexpr int QUEST_STATE_NOT_STARTED = 0;
inline constexpr int QUEST_STATE_PROGRESS = 1;
inline constexpr int QUEST_STATE_COMPLETED = 2;
// The costume piece the tutorial hands out (its reward board shows it).
inline constexpr int TUTORIAL_REWARD_EQUIP_ID = 138;

inline constexpr int BOX_SLOT_STATE_BLANK = -1;
inline constexpr int BOX_SLOT_STATE_BOX = 1;
inline constexpr int BOX_SLOT_STATE_OPENNING = 2;
inline constexpr int BOX_SLOT_STATE_READY_OPEN = 4;
inline constexpr int BOX_SLOT_STATE_READY_OPEN_AD = 5;

inline constexpr int PRICE_TYPE_GOLD = 0;
inline constexpr int PRICE_TYPE_CASH = 1;
inline constexpr int PRICE_TYPE_AD = 3;
inline constexpr int PRICE_TYPE_PT = 4;

// Reward kinds of quests, mail gifts and store grants.
inline constexpr int REWARD_GOLD = 0;
inline constexpr int REWARD_CASH = 1;
inline constexpr int REWARD_EQUIP = 2;
inline constexpr int REWARD_BOX = 3;
inline constexpr int REWARD_AP = 4;
inline constexpr int REWARD_ITEM = 5;

struct Totals {
    std::int64_t attack = 0, criticalAttack = 0, superPower = 0;
    float defence = 0, evasion = 0, criticalRate = 0;
};
// Base statistics plus the worn pieces at their levels.
Totals TotalStats(const Account& account, const RulesData& rules);

// The starting state of a new account: every panel has something to show.
Account NewAccount(const RulesData& rules, std::mt19937_64& rng, std::int64_t memberUID, int accountType,
                   const std::string& accountID, const std::string& deviceID, std::int64_t now, AccountStore& store);

// Decides the next training bout: its target, what it trains and what it gives.
void RollTraining(Account& account, const RulesData& rules, std::mt19937_64& rng, std::int64_t now);

// Raises the current quest when it is in progress and of `questType`; true when it changed.
bool AddQuestProgress(Account& account, const RulesData& rules, int questType, int amount);
// Gives a piece: a new one at level 1, an owned one a level more (up to the limit).
void GrantEquip(Account& account, const RulesData& rules, int equipID);

struct BoxReward {
    int boxType = 0;
    std::int64_t gold = 0, cash = 0;
    int itemID = -1, equipID = -1;
};
// Rolls and credits the contents of a box.
BoxReward OpenBox(Account& account, const RulesData& rules, std::mt19937_64& rng, int boxType, std::int64_t now);
// Puts a new box into the first blank slot; false when every slot is taken.
bool PutBoxInSlot(Account& account, const RulesData& rules, int boxType);
// The bonus fraction of the running gold bonuses (0.05 / 0.15 each).
double GoldBonus(const Account& account, std::int64_t now);

// A mail from the server to the account, kept for the configured number of days.
void AddMail(Account& account, AccountStore& store, const RulesData& rules, std::int64_t now,
             const std::string& message, int giftType, int amount, int reserveInt);

// Credits a store product or a coupon: currencies and items at once, boxes as mail.
void ApplyGrant(Account& account, AccountStore& store, const RulesData& rules, std::int64_t now,
                const RulesData::Grant& grant, const std::string& mailMessage);

// yyyymmdd of a day number on the server's calendar.
int CalendarDate(std::int64_t day);
std::int64_t RandomRange(std::mt19937_64& rng, std::int64_t lo, std::int64_t hi);
// Compares dotted version texts numerically ("1.0.10" > "1.0.9").
int CompareVersions(const std::string& a, const std::string& b);

} // namespace heroserver::rules
