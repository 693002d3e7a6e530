/*
 * Works out prices, countdown texts, rotation angles and display wording from its arguments alone,
 * keeping no state between calls. Callers fetch levels and remaining times themselves and pass
 * them in. The angle functions must agree with each other: BuffAngle and FireAngle turn a type
 * into a rotation, while SegmentAt and FireTypeOfSegment lead from a rotation back to a type.
 * Types outside their range give 0 or an empty string instead of an error.
 */
#include "hub/ShopRules.h"

#include <cmath>
#include <variant>

#include "kit/NumberFormat.h"
#include "platform/engine/RichText.h"

namespace hero {

// A negative level counts as 0. With base 100 and 50 per level, level 3 costs 250 and level -1
// costs 100.
int64_t ShopRules::OfferPrice(int64_t basePrice, int64_t addPerLevel, int ownedLevel) {
    return basePrice + addPerLevel * static_cast<int64_t>(ownedLevel < 0 ? 0 : ownedLevel);
}

int64_t ShopRules::DiscountPrice(int64_t price, float percent) {
    if (!std::isfinite(percent))
        return price;
    // The fraction is cut off, not rounded: 25 percent off 999 gives 749.25 and returns 749. A
    // percent of 100 or more ends in the zero case below.
    const float discounted = (100.0f - percent) / 100.0f * static_cast<float>(price);
    if (!(discounted > 0.f))
        return 0;
    return static_cast<int64_t>(discounted);
}

std::string ShopRules::ShortCountdown(double seconds) {
    // Infinity has to be caught here, because fmod would turn it into NaN. Negative times count as
    // 0.
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // Parts are rounded down, so 59.9 seconds reads "00:59" and 3725 seconds reads "1:02:05".
    const double minutes = std::floor(std::fmod(seconds, 3600.0) / 60.0);
    const double secs = std::floor(std::fmod(seconds, 60.0));
    // With the hours dropped a four-hour wait read "00:00" on every whole hour.
    if (seconds >= 3600.0)
        return NumberFormat::Compose("{0}:{1:00}:{2:00}", {std::floor(seconds / 3600.0), minutes, secs});
    return NumberFormat::Compose("{0:00}:{1:00}", {minutes, secs});
}

bool ShopRules::TimedRenewal(float intervalMillis) { return std::isfinite(intervalMillis) && intervalMillis > 0.f; }

float ShopRules::BuffAngle(int buffType) {
    if (buffType < 1 || buffType > 8)
        return 0.f;
    return -45.f * static_cast<float>(buffType - 1);
}

// The two angles of a type are neighbouring 45 degree steps. They must match kFire in
// FireTypeOfSegment: type 1 at -90 and -135 lands on segments 3 and 4, which map back to 1.
float ShopRules::FireAngle(int fireType, bool second) {
    switch (fireType) {
    case 1: return second ? -135.f : -90.f;
    case 2: return second ? -45.f : 0.f;
    case 3: return second ? -315.f : -270.f;
    case 4: return second ? -225.f : -180.f;
    default: return 0.f;
    }
}

int ShopRules::SegmentAt(float angle) {
    // Segments run along negative angles, hence the sign change. fmod keeps the sign, so an angle
    // of 45 gives -45, is lifted to 315 and becomes segment 8.
    double a = std::fmod(-static_cast<double>(angle), 360.0);
    if (a < 0)
        a += 360.0;
    // Rounds to the nearest segment. The modulo handles the wrap: an angle of -350 rounds to step
    // 8, which becomes 0 and so segment 1.
    return static_cast<int>(std::lround(a / 45.0)) % 8 + 1;
}

int ShopRules::FireTypeOfSegment(int segment) {
    static constexpr int kFire[8] = {2, 2, 1, 1, 4, 4, 3, 3};
    return segment >= 1 && segment <= 8 ? kFire[segment - 1] : 0;
}

double ShopRules::ValueOf(const UpgradeDB::UpgradeValue& value) {
    return std::visit([](auto v) { return static_cast<double>(v); }, value);
}

std::optional<std::string> ShopRules::UpgradeExplain(int upgradeID, const UpgradeDB::UpgradeInfo& row, int level) {
    const std::string desc = RichText::Strip(row.upgradeDesc);
    const bool gained = level > 0;
    // Values are indexed from 0, so level 3 reads entry 2. Level 0 previews the first entry, and
    // the texts below then leave out the yellow increase.
    const double value = ValueOf(row.GetValue(gained ? level - 1 : 0));
    const double add = ValueOf(row.GetAddValue());
    switch (upgradeID) {
    case UpgradeDB::UPGRADE_ID_BUFF_TIME_ADD:
    case UpgradeDB::UPGRADE_ID_SUPERPOWER_TIME_ADD: {
        // The stored value is divided by 1000 to show seconds, so 1500 reads "1.5초".
        const std::string v = NumberFormat::Format(value / 1000.0, "0.#");
        if (!gained)
            return desc + " : <size=24>" + v + "초</size>";
        return desc + " : <size=24>" + v + "초<color=yellow> +" + NumberFormat::Format(add / 1000.0, "0.#") +
               "초</color></size>";
    }
    case UpgradeDB::UPGRADE_ID_TRAINING_GOLD_ROBOT: {
        const std::string v = NumberFormat::Format(value, "0.#");
        if (!gained)
            return desc + " : <size=24>+" + v + "%</size>";
        return desc + " : <size=24>+" + v + "%<color=yellow> +" + NumberFormat::Format(add, "0.#") + "%</color></size>";
    }
    case UpgradeDB::UPGRADE_ID_EQUIP_DISASSEMBLE_ADD: {
        const std::string v = NumberFormat::Format(static_cast<int64_t>(value), "0");
        if (!gained)
            return desc + " : <size=24>" + v + "개</size>";
        return desc + " : <size=24>" + v + "개<color=yellow> +" + NumberFormat::Format(static_cast<int64_t>(add), "0") +
               "개</color></size>";
    }
    default: return std::nullopt;
    }
}

// With defCost 100 and addPerCost 20, level 3 costs 160. Unlike OfferPrice, a negative level is
// not raised to 0.
int64_t ShopRules::UpgradePrice(const UpgradeDB::UpgradeInfo& row, int level) {
    return static_cast<int64_t>(row.defCost) + static_cast<int64_t>(level) * row.addPerCost;
}

std::string ShopRules::BuffName(int buffType) {
    // The order must follow the buff type numbers 1 to 8, the same ones BuffAngle places.
    static const char* const NAMES[8] = {"공격력 +5%", "공격력 +15%", "치명타율 +5%", "치명타율 +15%",
                                         "훈련 +5%",   "훈련 +15%",   "골드 +5%",     "골드 +15%"};
    return buffType >= 1 && buffType <= 8 ? NAMES[buffType - 1] : "";
}

std::string ShopRules::FireName(int fireType, float power) {
    if (fireType < 1 || fireType > 4)
        return "";
    std::string name = "파이어 " + std::to_string(fireType);
    // A power that is zero, negative or not finite leaves just the name and number; 1.5 adds "(공격
    // x1.5)".
    if (std::isfinite(power) && power > 0.f)
        name += " (공격 x" + NumberFormat::Format(static_cast<double>(power), "0.##") + ")";
    return name;
}

std::string ShopRules::SpinResultText(const std::string& bonus, double secondsLeft) {
    return "보너스 획득!\n" + bonus + "\n남은 시간 " + ShortCountdown(secondsLeft);
}

std::string ShopRules::ReplaceQuestion(const std::string& running, double secondsLeft) {
    return "지금 받고 있는 " + running + " (남은 시간 " + ShortCountdown(secondsLeft) +
           ")\n보너스가 새 보너스로 바뀝니다.\n돌릴까요?";
}

} // namespace hero
