#pragma once
#include <cstdint>
#include <string>

#include "clock/ServerTime.h"

namespace hero {

class JsonValue;

// The player profile as the server last sent it ("memberData"). Written only by the answer
// dispatch; screens read it. Times are on the server clock; MinValue means none.
class UserDatas {
public:
    int64_t memberUID = -1;
    int memberGrade = 0;
    std::string nickname;
    int level = 0;
    int64_t cash = 0;
    int64_t gold = 0;
    int actionPoint = 0;
    int gender = 0;
    int64_t attackPoint = 0;
    float defencePoint = 0.f;
    float evasionPoint = 0.f;
    float criticalRatePoint = 0.f;
    int64_t criticalAttackPoint = 0;
    int64_t superPowerPoint = 0;
    int skinID = 0;
    int shirtsID = 0;
    int pantsID = 0;
    int hairID = 0;
    int faceID = 0;
    int headID = 0;
    int decoID = 0;
    int attendance = 0;
    int attendanceReward = 0;
    int nextTrainingType = -1;
    int nextTrainingRewardType = -1;  // JSON "nextTrainingRobotType"
    int64_t nextTrainingBigint = 0;
    float nextTrainingFloat = 0.f;
    ServerTime lastTrainingTime = ServerTime::MinValue();
    float trainingHealthCurrent = 0.f;
    float trainingHealthMax = 0.f;
    ServerTime reserveTime1 = ServerTime::MinValue();
    ServerTime reserveTime2 = ServerTime::MinValue();
    ServerTime reserveTime3 = ServerTime::MinValue();
    ServerTime reserveTime4 = ServerTime::MinValue();
    ServerTime reserveTime5 = ServerTime::MinValue();
    int bossLevel = 0;
    // fireType: see fireType() / SetFireType().
    ServerTime fireEndTime = ServerTime::MinValue();
    std::string label_level;
    std::string label_cash;
    std::string label_gold;
    std::string label_actionPoint;

    // Overwrites every field from a "memberData" object (absent numbers read 0, absent texts
    // empty, absent times the base instant), then rebuilds the labels.
    void SetData(const JsonValue& memberData);

    // The active fire bonus: 0 once fireEndTime has passed on the server clock.
    int fireType() const;
    void SetFireType(int value) { fireType_ = value; }
    int StoredFireType() const { return fireType_; }

    // gold for PRICE_TYPE_GOLD (0), cash for PRICE_TYPE_CASH (1), else 0.
    int64_t GetCurrentGoods(int _type) const;
    // The equipped piece of slot 1..7 (skin, shirts, pants, hair, face, head, deco), else -1.
    int GetCurrentEquip(int _type) const;
    // Base statistic plus the equipped pieces' values (integer codes 1, 5, 6; float 2, 3, 4).
    // Defined beside the equipment collection.
    int64_t GetCurrentStatL(int _type) const;
    float GetCurrentStatF(int _type) const;
    // Seconds until free cash / free points can be taken again; defined beside the config table.
    float GetLeftReserveTime1() const;
    float GetLeftReserveTime2() const;
    bool isOnTutorial() const { return memberGrade < 2; }

    // "#,##0": digits grouped by three with commas.
    static std::string FormatNumber(int64_t value);

private:
    int fireType_ = 0;
};

} // namespace hero
