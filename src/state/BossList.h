#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/Json.h"
#include "tables/SpriteCache.h"

namespace hero {

struct Sprite;

// The player's boss ladder ("listMemberBoss").
class BossList {
public:
    class BossMember {
    public:
        int64_t memberUID = 0;
        int32_t bossLevel = 0;
        int64_t monsterUID = 0;
        int64_t hp = 0;
        int32_t state = 0; // 0 not cleared yet

        BossMember() = default;
        explicit BossMember(const JsonValue& json);
        int64_t rewardGold() const { return hp; }
        int32_t rewardCash() const { return bossLevel / 10 + 10; }
    };

    static constexpr const char* ANSWER_KEY = "listMemberBoss";

    static BossList& Instance();
    static void ResetInstance();
    BossList() = default;
    BossList(const BossList&) = delete;
    BossList& operator=(const BossList&) = delete;

    std::vector<BossMember> Bosses;
    static SpriteCache<int64_t> BossListIcon;

    std::optional<std::string> InitList(const JsonValue& array);
    // The last boss of the list, or null while the list is empty.
    const BossMember* GetCurrentBoss() const;
    // "UI/Boss/boss_list_img_" + id; a missing picture is not cached, so a later call tries again.
    static const Sprite* GetBossListIcon(int64_t _id);

private:
    static std::unique_ptr<BossList> _instance;
};

} // namespace hero
