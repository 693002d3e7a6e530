#include "state/BossList.h"

#include "platform/engine/Resources.h"
#include "state/ListRebuild.h"

namespace hero {

std::unique_ptr<BossList> BossList::_instance;
std::unordered_map<int64_t, const Sprite*> BossList::BossListIcon;

BossList& BossList::Instance() {
    if (!_instance)
        _instance = std::make_unique<BossList>();
    return *_instance;
}

void BossList::ResetInstance() {
    _instance.reset();
    BossListIcon.clear();
}

BossList::BossMember::BossMember(const JsonValue& json)
    : memberUID(json.GetLong("memberUID")),
      bossLevel(json.GetInt("bossLevel")),
      monsterUID(json.GetLong("monsterUID")),
      hp(json.GetLong("hp")),
      state(json.GetInt("state")) {}

std::optional<std::string> BossList::InitList(const JsonValue& array) {
    ListRebuild::Build(array, Bosses);
    return std::nullopt;
}

const BossList::BossMember* BossList::GetCurrentBoss() const { return Bosses.empty() ? nullptr : &Bosses.back(); }

const Sprite* BossList::GetBossListIcon(int64_t _id) {
    auto it = BossListIcon.find(_id);
    if (it != BossListIcon.end())
        return it->second;
    const Sprite* sprite = Resources::LoadSprite("UI/Boss/boss_list_img_" + std::to_string(_id));
    if (sprite)
        BossListIcon.emplace(_id, sprite);
    return sprite;
}

} // namespace hero
