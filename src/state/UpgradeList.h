#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/Json.h"

namespace hero {

// The account's upgrade levels ("listMemberUpgrade").
class UpgradeList {
public:
    class memberUpgrade {
    public:
        int32_t upgradeID = 0;
        int32_t level = 0;

        memberUpgrade() = default;
        explicit memberUpgrade(const JsonValue& json);
        memberUpgrade(int32_t upgradeID, int32_t level) : upgradeID(upgradeID), level(level) {}
        // The price of the next level, from the upgrade table (0 terms for a row it lacks).
        int GetCost() const;
    };

    static constexpr const char* ANSWER_KEY = "listMemberUpgrade";

    static UpgradeList& Instance();
    static void ResetInstance();
    UpgradeList() = default;
    UpgradeList(const UpgradeList&) = delete;
    UpgradeList& operator=(const UpgradeList&) = delete;

    std::vector<memberUpgrade> Upgrades;
    std::unordered_map<int, memberUpgrade*> UpgradeMaps;

    std::optional<std::string> InitList(const JsonValue& array);
    const memberUpgrade* GetUpgrade(int upgradeID) const;
    // The player's level of an upgrade, 0 when it has none.
    int GetLevel(int upgradeID) const;

private:
    static std::unique_ptr<UpgradeList> _instance;
};

} // namespace hero
