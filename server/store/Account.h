#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace heroserver {

// One account as the rules see it: loaded whole at the start of a request, changed in memory,
// written back whole inside the same transaction. Times are protocol milliseconds (since
// 1970-01-01 09:00:00 without zone); 0 means "never".
struct Account {
    struct Member {
        std::int64_t memberUID = -1;
        int accountType = 0;
        std::string accountID;
        std::string deviceID; // the device that logged in last; the only one whose requests count
        int memberGrade = 0;
        std::string nickname;
        int level = 1;
        std::int64_t cash = 0;
        std::int64_t gold = 0;
        int actionPoint = 0;
        int gender = 0;
        std::int64_t attackPoint = 0;
        float defencePoint = 0;
        float evasionPoint = 0;
        float criticalRatePoint = 0;
        std::int64_t criticalAttackPoint = 0;
        std::int64_t superPowerPoint = 0;
        int skinID = -1, shirtsID = -1, pantsID = -1, hairID = 0, faceID = 0, headID = 0, decoID = 0;
        int attendance = 0;
        int attendanceReward = 0;
        std::int64_t attendanceDay = 0; // day number of the last counted login
        int nextTrainingType = 1;
        int nextTrainingRobotType = 0;
        std::int64_t nextTrainingBigint = 1;
        float nextTrainingFloat = 0;
        std::int64_t lastTrainingTime = 0;
        int trainingCount = 0;
        float trainingHealthCurrent = 100;
        float trainingHealthMax = 100;
        std::int64_t healthTime = 0; // when the health was last topped up by regeneration
        std::int64_t reserveTime1 = 0, reserveTime2 = 0, reserveTime3 = 0, reserveTime4 = 0, reserveTime5 = 0;
        int bossLevel = 1;
        int bossStarted = 0; // boss stage of the last accepted start, 0 when none is open
        std::int64_t bossStartedAt = 0; // protocol time of that start
        int fireType = 0;
        std::int64_t fireEndTime = 0;
        std::int64_t rankDay = 0; // day number that rankPointToday belongs to
        std::int64_t rankPointToday = 0;
        std::int64_t rankPointTotal = 0;
        std::int64_t avrAttackPointPerSecond = 0;
        int battleCount = 0;
        std::int64_t createdAt = 0;
    };
    struct Equip { int equipID = 0; int level = 1; };
    struct Item { int itemID = 0; int amount = 0; };
    struct Upgrade { int upgradeID = 0; int level = 0; };
    struct Slot { int slotNo = 0; int slotState = -1; int boxType = 0; std::int64_t openableTime = 0; };
    struct Buff { int buffSlotNo = 0; int buffSlotState = 1; int buffType = -1; std::int64_t buffEndTime = -1; };
    struct Mail {
        std::int64_t mailUID = 0;
        std::int64_t sendMemberUID = 0;
        std::string sendNickname;
        std::string message;
        int giftType = 0;
        int amount = 0;
        int reserveInt = 0;
        std::int64_t reserveLong = 0;
        std::string reserveString;
        int expiredate = 0; // yyyymmdd on the server's calendar
    };
    struct Boss { int bossLevel = 0; std::int64_t monsterUID = 0; std::int64_t hp = 0; int state = 0; };
    struct Quest { int questID = 0; int progress = 0; int state = 0; }; // questID 0: no quest left

    Member member;
    std::vector<Equip> equips;
    std::vector<Item> items;
    std::vector<Upgrade> upgrades;
    std::vector<Slot> slots;
    std::vector<Buff> buffs;
    std::vector<Mail> mails;
    std::vector<Boss> bosses;
    Quest quest;
    std::vector<std::string> usedCoupons;

    Equip* FindEquip(int equipID);
    Item* FindItem(int itemID);
    Upgrade* FindUpgrade(int upgradeID);
    Slot* FindSlot(int slotNo);
    Buff* FindBuff(int buffSlotNo);
    Mail* FindMail(std::int64_t mailUID);
    int UpgradeLevel(int upgradeID) const;
    // Adds `amount` to a stack (creating it); a stack that reaches 0 is removed.
    void AddItem(int itemID, int amount);
    // The equipped id of slot kind 1..7, or a pointer to it; nullptr for other kinds.
    int* EquipSlot(int equipType);
};

} // namespace heroserver
