/*
 * Copies the server's profile object into plain fields and prepares the display texts for some of
 * them. SetData does the whole refresh, while the small getters pick a field by type number or
 * check the bonus against the server clock.
 */
#include "state/UserDatas.h"

#include "platform/json/Json.h"
#include "clock/ServerClock.h"

namespace hero {
namespace {

ServerTime ReadTime(const JsonValue& data, const char* key) { return ServerTime::FromMillis(data.GetLong(key)); }

} // namespace

// Fields absent from the object are overwritten too, so a partial object wipes the rest: a missing
// memberUID becomes 0, not the initial -1.
void UserDatas::SetData(const JsonValue& d) {
    memberUID = d.GetLong("memberUID");
    memberGrade = d.GetInt("memberGrade");
    nickname = d.GetText("nickname");
    level = d.GetInt("level");
    cash = d.GetLong("cash");
    gold = d.GetLong("gold");
    actionPoint = d.GetInt("actionPoint");
    gender = d.GetInt("gender");
    attackPoint = d.GetLong("attackPoint");
    defencePoint = d.GetFloat("defencePoint");
    evasionPoint = d.GetFloat("evasionPoint");
    criticalRatePoint = d.GetFloat("criticalRatePoint");
    criticalAttackPoint = d.GetLong("criticalAttackPoint");
    superPowerPoint = d.GetLong("superPowerPoint");
    skinID = d.GetInt("skinID");
    shirtsID = d.GetInt("shirtsID");
    pantsID = d.GetInt("pantsID");
    hairID = d.GetInt("hairID");
    faceID = d.GetInt("faceID");
    headID = d.GetInt("headID");
    decoID = d.GetInt("decoID");
    attendance = d.GetInt("attendance");
    attendanceReward = d.GetInt("attendanceReward");
    nextTrainingType = d.GetInt("nextTrainingType");
    nextTrainingRewardType = d.GetInt("nextTrainingRobotType");
    nextTrainingBigint = d.GetLong("nextTrainingBigint");
    nextTrainingFloat = d.GetFloat("nextTrainingFloat");
    lastTrainingTime = ReadTime(d, "lastTrainingTime");
    trainingHealthCurrent = d.GetFloat("trainingHealthCurrent");
    trainingHealthMax = d.GetFloat("trainingHealthMax");
    reserveTime1 = ReadTime(d, "reserveTime1");
    reserveTime2 = ReadTime(d, "reserveTime2");
    reserveTime3 = ReadTime(d, "reserveTime3");
    reserveTime4 = ReadTime(d, "reserveTime4");
    reserveTime5 = ReadTime(d, "reserveTime5");
    bossLevel = d.GetInt("bossLevel");
    fireType_ = d.GetInt("fireType");
    fireEndTime = ReadTime(d, "fireEndTime");

    // The labels are snapshots and must follow the assignments above. Code that changes cash or
    // gold directly leaves them stale until the next SetData.
    label_level = std::to_string(level);
    label_cash = FormatNumber(cash);
    label_gold = FormatNumber(gold);
    label_actionPoint = FormatNumber(actionPoint);
}

int UserDatas::fireType() const {
    // The comparison is strict, so the bonus still counts at the exact end instant. The stored
    // value is kept, and SetFireType shows no effect here while the end time is past.
    if (fireEndTime < GetServerNow())
        return 0;
    return fireType_;
}

int64_t UserDatas::GetCurrentGoods(int _type) const {
    switch (_type) {
    case 0: return gold;
    case 1: return cash;
    default: return 0;
    }
}

int UserDatas::GetCurrentEquip(int _type) const {
    switch (_type) {
    case 1: return skinID;
    case 2: return shirtsID;
    case 3: return pantsID;
    case 4: return hairID;
    case 5: return faceID;
    case 6: return headID;
    case 7: return decoID;
    // Tells an unknown slot apart from 0, the value of a slot field that was never filled.
    default: return -1;
    }
}

std::string UserDatas::FormatNumber(int64_t value) {
    // Work on the magnitude as unsigned so the most negative value formats too.
    const bool negative = value < 0;
    // Unsigned subtraction wraps, so -5 gives 5, and the lowest int64_t gives 9223372036854775808,
    // which a signed negation could not hold.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    // Room for the digits, the commas and a sign, so the string need not grow.
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (negative)
        out.push_back('-');
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits left are a multiple of three. For 1234567 that is at
        // i = 1 and i = 4, giving 1,234,567; the i > 0 test prevents a leading comma in 123456.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

} // namespace hero
