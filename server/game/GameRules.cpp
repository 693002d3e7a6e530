/*
 * Applies the game's rules tables to an account: stat totals, training rolls, quest steps, box
 * contents, mails and the full starting state. Changes go straight into the Account passed in,
 * while the store is used here just to draw mail ids. Random results come from the caller's
 * generator, so for a given seed the order of the draws decides the outcome. NewAccount builds on
 * AddMail and RollTraining, OpenBox on GoldBonus and GrantEquip, and ApplyGrant on AddMail.
 */
#include "server/game/GameRules.h"
#include "server/game/GameService.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace heroserver::rules {

namespace {
} // namespace

// Both ends are included. An empty or reversed range returns lo without a draw, so
// RandomRange(rng, 5, 5) leaves the generator as it was.
std::int64_t RandomRange(std::mt19937_64& rng, std::int64_t lo, std::int64_t hi) {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
}

// A worn piece at level 1 adds its base values, and each further level adds the per-level values
// once more: attack 10 with addAttack 2 at level 4 gives 10 + 2 * 3 = 16.
Totals TotalStats(const Account& account, const RulesData& rules) {
    const Account::Member& m = account.member;
    Totals t;
    t.attack = m.attackPoint;
    t.defence = m.defencePoint;
    t.evasion = m.evasionPoint;
    t.criticalRate = m.criticalRatePoint;
    t.criticalAttack = m.criticalAttackPoint;
    t.superPower = m.superPowerPoint;
    for (int id : {m.skinID, m.pantsID, m.shirtsID, m.headID, m.hairID, m.decoID, m.faceID}) {
        if (id <= 0) continue;
        const RulesData::EquipRow* row = rules.Equip(id);
        // The level comes from the owned pieces, so a worn id that the account does not own stays
        // at 0 and is skipped below, as is an id without a table row.
        int level = 0;
        for (const Account::Equip& e : account.equips)
            if (e.equipID == id) level = e.level;
        if (!row || level <= 0) continue;
        std::int64_t n = level - 1;
        t.attack += row->attack + row->addAttack * n;
        t.criticalAttack += row->criticalAttack + row->addCriticalAttack * n;
        t.superPower += row->superPower + row->addSuperPower * n;
        t.defence += row->defence + row->addDefence * static_cast<float>(n);
        t.evasion += row->evasion + row->addEvasion * static_cast<float>(n);
        t.criticalRate += row->criticalRate + row->addCriticalRate * static_cast<float>(n);
    }
    return t;
}

// Fills the nextTraining fields of the member. One roll from 0 to 100 is compared with rising
// limits: at a goldChance of 5, a roll below 5 gives robot 1, below 10 robot 7, below 20 robot 8,
// below 30 robot 9, and the rest robot 0. A higher goldChance shifts the limits up together, so
// the share of robot 0 is what shrinks.
void RollTraining(Account& account, const RulesData& rules, std::mt19937_64& rng, std::int64_t now) {
    Account::Member& m = account.member;
    const RulesData::UpgradeRow* goldUp = rules.Upgrade(1);
    // Without a row for upgrade 1 the chance stays at 5.
    double goldChance = 5.0 + (goldUp ? goldUp->ValueAt(account.UpgradeLevel(1) - 1) : 0.0);
    double roll = std::uniform_real_distribution<double>(0.0, 100.0)(rng);
    int robot = 0;
    if (roll < goldChance) robot = 1;
    else if (roll < goldChance + 5) robot = 7;
    else if (roll < goldChance + 15) robot = 8;
    else if (roll < goldChance + 25) robot = 9;
    m.nextTrainingRobotType = robot;
    // Whole division, so the gain rises by one every 20 trainings: a count of 45 gives grow 2,
    // hence a whole-stat gain of 3, or 9 against robot 1.
    std::int64_t grow = m.trainingCount / 20;
    // Robots 7, 8 and 9 set their own type and amount and return, so the stat choice and the
    // factor further down apply to robots 0 and 1.
    switch (robot) {
    case 7:
        m.nextTrainingType = 7;
        m.nextTrainingBigint = RandomRange(rng, 1, 3);
        m.nextTrainingFloat = 0;
        return;
    case 8:
        m.nextTrainingType = 8;
        // Grows by 10 per training and reaches the limit of 1000 at a count of 90.
        m.nextTrainingBigint = std::min<std::int64_t>(1000, 100 + 10 * m.trainingCount);
        m.nextTrainingFloat = 0;
        return;
    case 9:
        m.nextTrainingType = 9;
        m.nextTrainingBigint = RandomRange(rng, 3, 5);
        m.nextTrainingFloat = 0;
        return;
    default: break;
    }
    int factor = robot == 1 ? 3 : 1;
    // Type 0 has a chance of 1 in 10; types 1 to 6 share the rest equally, 15 percent each.
    int type = RandomRange(rng, 0, 9) == 0 ? 0 : static_cast<int>(RandomRange(rng, 1, 6));
    m.nextTrainingType = type;
    // Type 0 is in both groups and so gives a whole and a fractional gain together. The fractional
    // gain is 0.05, or 0.15 against robot 1, and does not grow with the training count.
    bool wholeStat = type == 0 || type == 1 || type == 5 || type == 6;
    bool fractionStat = type == 0 || type == 2 || type == 3 || type == 4;
    m.nextTrainingBigint = wholeStat ? (1 + grow) * factor : 0;
    m.nextTrainingFloat = fractionStat ? 0.05f * static_cast<float>(factor) : 0.0f;
    (void)now;
}

// Progress stops at the goal: with a goal of 5, progress 4 and amount 3 it becomes 5 and the quest
// turns completed. From then on the state check refuses further steps and the result is false.
bool AddQuestProgress(Account& account, const RulesData& rules, int questType, int amount) {
    Account::Quest& q = account.quest;
    if (q.questID <= 0 || q.state != QUEST_STATE_PROGRESS || amount <= 0) return false;
    const RulesData::QuestRow* row = rules.Quest(q.questID);
    if (!row || row->questType != questType) return false;
    q.progress = std::min(row->questGoal, q.progress + amount);
    if (q.progress >= row->questGoal) q.state = QUEST_STATE_COMPLETED;
    return true;
}

// An id without a table row is ignored. A repeated piece raises the level of the owned entry
// instead of adding a second one, and at the level limit it changes nothing.
void GrantEquip(Account& account, const RulesData& rules, int equipID) {
    if (!rules.Equip(equipID)) return;
    if (Account::Equip* owned = account.FindEquip(equipID)) {
        owned->level = std::min(rules.equipMaxLevel, owned->level + 1);
        return;
    }
    account.equips.push_back({equipID, 1});
}

// Running buffs add up, so one of type 7 and one of type 8 give 0.20. A buff that ends exactly at
// `now` still counts.
double GoldBonus(const Account& account, std::int64_t now) {
    double bonus = 0;
    for (const Account::Buff& b : account.buffs) {
        if (b.buffEndTime < now) continue;
        if (b.buffType == 7) bonus += 0.05;
        if (b.buffType == 8) bonus += 0.15;
    }
    return bonus;
}

// The contents are credited to the account here; the returned BoxReward just reports them, so a
// caller must not add them again. An unknown type is opened as type 1, and if that row is missing
// too, nothing is credited and boxType stays 0.
BoxReward OpenBox(Account& account, const RulesData& rules, std::mt19937_64& rng, int boxType, std::int64_t now) {
    BoxReward reward;
    const RulesData::BoxRow* box = rules.Box(boxType);
    if (!box) box = rules.Box(1);
    if (!box) return reward;
    reward.boxType = box->boxType;
    // The bonus is applied to the rolled amount and the fraction is dropped: 333 gold with a 0.05
    // bonus gives 349.
    reward.gold = static_cast<std::int64_t>(static_cast<double>(RandomRange(rng, box->minGold, box->maxGold)) *
                                            (1.0 + GoldBonus(account, now)));
    reward.cash = RandomRange(rng, box->minCash, box->maxCash);
    account.member.gold += reward.gold;
    account.member.cash += reward.cash;

    // Values 0 to 59 out of 0 to 99 pass, a chance of 60 percent. If no item of type 1 has the
    // drawn grade, the box gives no item and itemID stays -1.
    if (RandomRange(rng, 0, 99) < 60) {
        int grade = static_cast<int>(RandomRange(rng, box->minItemGrade, box->maxItemGrade));
        std::vector<int> tickets;
        for (const RulesData::ItemRow& it : rules.Items())
            if (it.itemType == 1 && it.itemGrade == grade) tickets.push_back(it.itemID);
        if (!tickets.empty()) {
            reward.itemID = tickets[static_cast<std::size_t>(RandomRange(rng, 0, static_cast<std::int64_t>(tickets.size()) - 1))];
            account.AddItem(reward.itemID, 1);
        }
    }
    // The chance is 25 percent per step of boxType: 25, 50 and 75 for types 1 to 3, and certain
    // from type 4 on.
    if (RandomRange(rng, 0, 99) < std::min(100, 25 * box->boxType)) {
        int grade = static_cast<int>(RandomRange(rng, box->minEquipGrade, box->maxEquipGrade));
        std::vector<int> pieces;
        for (const RulesData::EquipRow& e : rules.Equips())
            if (e.equipGrade == grade && e.isShopAllow == 0) pieces.push_back(e.equipID);
        if (!pieces.empty()) {
            reward.equipID = pieces[static_cast<std::size_t>(RandomRange(rng, 0, static_cast<std::int64_t>(pieces.size()) - 1))];
            // equipID names the drawn piece even when the account already owns it at the level
            // limit and GrantEquip changes nothing.
            GrantEquip(account, rules, reward.equipID);
        }
    }
    return reward;
}

// Also returns false for a box type without a table row, so false alone does not prove that the
// slots are full.
bool PutBoxInSlot(Account& account, const RulesData& rules, int boxType) {
    if (!rules.Box(boxType)) return false;
    for (Account::Slot& s : account.slots) {
        if (s.slotState != BOX_SLOT_STATE_BLANK) continue;
        s.boxType = boxType;
        // The plainest box opens by watching a video instead of waiting.
        s.slotState = boxType == 1 ? BOX_SLOT_STATE_READY_OPEN_AD : BOX_SLOT_STATE_BOX;
        s.openableTime = 0;
        return true;
    }
    return false;
}

int CalendarDate(std::int64_t day) {
    // Days since 1970-01-01 to a civil date.
    std::int64_t z = day + 719468;
    // Eras are blocks of 400 years with 146097 days each. Division in C++ rounds toward zero, so a
    // negative z is shifted first to round down instead. The count starts on 1 March of year 0,
    // which puts a leap day at the end of its year. Day 0 gives z 719468, era 4 and doe 135080.
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365; for day 0 this gives yoe 369, so y is 1969
    // and doy 306.
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and five of them in a row span 153 days. For day 0, mp is 10
    // and d is 1.
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t mo = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year but belong to the next civil one, so day 0
    // ends up as 19700101.
    if (mo <= 2) ++y;
    return static_cast<int>(y * 10000 + mo * 100 + d);
}

// What reserveInt holds depends on the gift: the box type for REWARD_BOX, the piece's id for
// REWARD_EQUIP, and 0 for the gold and cash mails sent from here.
void AddMail(Account& account, AccountStore& store, const RulesData& rules, std::int64_t now,
             const std::string& message, int giftType, int amount, int reserveInt) {
    Account::Mail mail;
    mail.mailUID = store.NextId("mail", 1);
    mail.sendMemberUID = 0;
    mail.sendNickname = "히어로 본부";
    mail.message = message;
    mail.giftType = giftType;
    mail.amount = amount;
    mail.reserveInt = reserveInt;
    // The expiry is a date without a time, so mails sent early and late on the same server day run
    // out on the same date.
    mail.expiredate = CalendarDate(GameService::DayOf(now) + rules.mailKeepDays);
    account.mails.push_back(mail);
}

// An item without a table row is left out silently while the rest of the grant still applies.
// Boxes go out as one mail each, so a mailBoxCount of 3 makes three mails with the same text.
void ApplyGrant(Account& account, AccountStore& store, const RulesData& rules, std::int64_t now,
                const RulesData::Grant& grant, const std::string& mailMessage) {
    account.member.cash += grant.cash;
    account.member.gold += grant.gold;
    account.member.actionPoint += grant.actionPoint;
    if (grant.itemID > 0 && grant.itemAmount > 0 && rules.Item(grant.itemID)) account.AddItem(grant.itemID, grant.itemAmount);
    for (int i = 0; i < grant.mailBoxCount; ++i)
        AddMail(account, store, rules, now, mailMessage, REWARD_BOX, 1, grant.mailBoxType);
}

// Returns -1, 0 or 1, decided by the first part that differs. A missing part counts as 0, so "1.0"
// equals "1.0.0", and so does a part that does not start with a number.
int CompareVersions(const std::string& a, const std::string& b) {
    std::stringstream sa(a), sb(b);
    std::string pa, pb;
    for (;;) {
        bool ha = static_cast<bool>(std::getline(sa, pa, '.'));
        bool hb = static_cast<bool>(std::getline(sb, pb, '.'));
        if (!ha && !hb) return 0;
        long va = ha ? std::strtol(pa.c_str(), nullptr, 10) : 0;
        long vb = hb ? std::strtol(pb.c_str(), nullptr, 10) : 0;
        if (va != vb) return va < vb ? -1 : 1;
    }
}

// The nickname is left unset and the grade at 0; SeedDevAccount fills in both for developer
// accounts. The tables must be loaded first, since pieces, items, slots, boss and quest are taken
// from them.
Account NewAccount(const RulesData& rules, std::mt19937_64& rng, std::int64_t memberUID, int accountType,
                   const std::string& accountID, const std::string& deviceID, std::int64_t now, AccountStore& store) {
    Account a;
    Account::Member& m = a.member;
    m.memberUID = memberUID;
    m.accountType = accountType;
    m.accountID = accountID;
    m.deviceID = deviceID;
    m.memberGrade = 0;
    m.level = 1;
    m.cash = 100;
    m.gold = 3000;
    m.actionPoint = 30;
    m.attackPoint = 10;
    m.defencePoint = 1;
    m.evasionPoint = 1;
    m.criticalRatePoint = 5;
    m.criticalAttackPoint = 20;
    m.superPowerPoint = 10;
    m.trainingHealthMax = rules.trainingHealthMax;
    m.trainingHealthCurrent = rules.trainingHealthMax;
    m.healthTime = now;
    m.createdAt = now;
    m.bossLevel = 1;

    // The look of the title screen, plus the piece the tutorial hands out.
    struct Worn { int equipID; bool worn; };
    // Pieces missing from the tables are skipped. The tutorial piece is owned from the start but
    // not put on.
    for (Worn w : {Worn{7, true}, Worn{28, true}, Worn{39, true}, Worn{11, true}, Worn{TUTORIAL_REWARD_EQUIP_ID, false}}) {
        const RulesData::EquipRow* row = rules.Equip(w.equipID);
        if (!row) continue;
        a.equips.push_back({w.equipID, 1});
        // EquipSlot may return null, and just pieces of type 4 and above are written into a slot.
        if (int* slot = a.EquipSlot(row->equipType); slot && w.worn && row->equipType >= 4) *slot = w.equipID;
    }
    for (auto [itemID, amount] : {std::pair{101, 3}, std::pair{114, 2}, std::pair{116, 1}})
        if (rules.Item(itemID)) a.items.push_back({itemID, amount});
    for (const RulesData::UpgradeRow& u : rules.Upgrades()) a.upgrades.push_back({u.upgradeID, 0});

    // One slot in every state, the rest blank.
    auto boxOr = [&](int type) { return rules.Box(type) ? type : rules.Box(1) ? 1 : 0; };
    struct Seed { int state; int type; };
    const Seed seeds[] = {{BOX_SLOT_STATE_BOX, 2}, {BOX_SLOT_STATE_OPENNING, 2}, {BOX_SLOT_STATE_READY_OPEN, 3},
                          {BOX_SLOT_STATE_READY_OPEN_AD, 1}};
    // The four seeds go to the first slots in order, so a table with fewer slots drops the last
    // seeds.
    for (int no = 1; no <= rules.boxSlotCount; ++no) {
        Account::Slot s;
        s.slotNo = no;
        if (no <= 4) {
            s.slotState = seeds[no - 1].state;
            s.boxType = boxOr(seeds[no - 1].type);
            if (s.slotState == BOX_SLOT_STATE_OPENNING) s.openableTime = now + rules.Box(s.boxType)->openTime;
        }
        a.slots.push_back(s);
    }
    for (int no = 1; no <= rules.buffSlotCount; ++no) {
        Account::Buff b;
        b.buffSlotNo = no;
        // Slot 1 gets state 0 and a buff already running from `now`; the others get state 1 and no
        // buff here.
        b.buffSlotState = no == 1 ? 0 : 1;
        if (no == 1) {
            b.buffType = 1;
            b.buffEndTime = now + rules.ConfigInt(5);
        }
        a.buffs.push_back(b);
    }

    AddMail(a, store, rules, now, "히어로 본부에 오신 것을 환영합니다!", REWARD_GOLD, 1000, 0);
    AddMail(a, store, rules, now, "신입 히어로 지원금입니다.", REWARD_CASH, 50, 0);
    // Sends the first matching piece in table order, or no such mail when none matches.
    for (const RulesData::EquipRow& e : rules.Equips())
        if (e.equipType == 5 && e.equipGrade == 2 && e.isShopAllow == 0) {
            AddMail(a, store, rules, now, "본부에서 보내는 장비 선물입니다.", REWARD_EQUIP, 1, e.equipID);
            break;
        }
    AddMail(a, store, rules, now, "상자를 열어보세요!", REWARD_BOX, 1, boxOr(2));
    // The negated kind sets this mail apart from a plain cash gift, as its text asks the player to
    // watch an advert first. The sign can't mark gold this way, because REWARD_GOLD is 0.
    AddMail(a, store, rules, now, "광고를 보고 보석을 받으세요!", -REWARD_CASH, 20, 0);

    a.bosses.push_back({1, rules.BossMonster(1), rules.BossHp(1), 0});
    if (const RulesData::QuestRow* q = rules.FirstQuest()) a.quest = {q->questID, 0, QUEST_STATE_NOT_STARTED};
    // Must come after the upgrades are filled in, because the roll reads the level of upgrade 1.
    RollTraining(a, rules, rng, now);
    return a;
}

} // namespace heroserver::rules
