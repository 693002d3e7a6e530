#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "tables/UpgradeDB.h"

namespace hero {

// The shop's sums and texts, apart from its widgets: offer prices and the video discount, the
// countdown text, the wheel angles of a spin result and the upgrade descriptions.
class ShopRules {
public:
    // Price of an offer for a player who owns the piece at `ownedLevel` (0 when not owned).
    static int64_t OfferPrice(int64_t basePrice, int64_t addPerLevel, int ownedLevel);
    // The price after the video discount of `percent`: one single-precision computation,
    // (100 - percent) / 100 x price, cut to a whole number, as hero-server charges it. The button
    // shows this very number and the money check uses it, so what is shown is what is paid.
    static int64_t DiscountPrice(int64_t price, float percent);
    // "{0:00}:{1:00}" (minutes and seconds) under an hour; from an hour on the hours lead:
    // "3:59:59".
    static std::string ShortCountdown(double seconds);
    // Whether the configured renewal interval (milliseconds) renews the offers on a timer at all:
    // a missing row reads 0, and a renewal due at once would re-roll every frame.
    static bool TimedRenewal(float intervalMillis);

    // Wheel angles in degrees (negative is clockwise). A bonus type 1..8 has one angle; a fire
    // type has two, chosen by `second`; anything else shows 0.
    static float BuffAngle(int buffType);
    static float FireAngle(int fireType, bool second);
    // The bonus segment (1..8) under the pointer at a wheel angle: the inverse of BuffAngle.
    static int SegmentAt(float angle);
    // The fire type a wheel segment (1..8) stands for.
    static int FireTypeOfSegment(int segment);
    // What a bonus gives, as the player reads it everywhere: "공격력 +5%"; "" for no bonus.
    static std::string BuffName(int buffType);
    // A fire bonus with the attack multiplier it gives: "파이어 3 (공격 x1.44)"; "" for none.
    static std::string FireName(int fireType, float power);
    // The spin's result: the bonus and how long it runs.
    static std::string SpinResultText(const std::string& bonus, double secondsLeft);
    // Asked before a spin that would replace the running bonus.
    static std::string ReplaceQuestion(const std::string& running, double secondsLeft);

    // The "Base/Explain" text of an upgrade at the player's level; none for an id whose text the
    // shop leaves as it is. The server's description is taken without markup.
    static std::optional<std::string> UpgradeExplain(int upgradeID, const UpgradeDB::UpgradeInfo& row, int level);
    // The price of the next level: defCost + level x addPerCost.
    static int64_t UpgradePrice(const UpgradeDB::UpgradeInfo& row, int level);
    // A value of any kind as a double.
    static double ValueOf(const UpgradeDB::UpgradeValue& value);
};

} // namespace hero
