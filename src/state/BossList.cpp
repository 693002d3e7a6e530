/*
 * Holds the boss ladder in one lazily created instance, filled from a JSON array and read from its
 * end. The picture cache is static, so it lives outside that instance and the reset hook has to
 * empty both.
 */
#include "state/BossList.h"

#include "platform/engine/Resources.h"
#include "platform/process/ProcessState.h"
#include "state/ListRebuild.h"

namespace hero {

std::unique_ptr<BossList> BossList::_instance;
SpriteCache<int64_t> BossList::BossListIcon;

BossList& BossList::Instance() {
    if (!_instance)
        _instance = std::make_unique<BossList>();
    return *_instance;
}

void BossList::ResetInstance() {
    _instance.reset();
    BossListIcon.Clear();
}

BossList::BossMember::BossMember(const JsonValue& json)
    : memberUID(json.GetLong("memberUID")),
      bossLevel(json.GetInt("bossLevel")),
      monsterUID(json.GetLong("monsterUID")),
      hp(json.GetLong("hp")),
      state(json.GetInt("state")) {}

std::optional<std::string> BossList::InitList(const JsonValue& array) {
    return ListRebuild::Build(array, ANSWER_KEY, Bosses);
}

// Array order decides which boss is current. The pointer reaches into the vector, so a successful
// InitList or a reset invalidates it.
const BossList::BossMember* BossList::GetCurrentBoss() const { return Bosses.empty() ? nullptr : &Bosses.back(); }

const Sprite* BossList::GetBossListIcon(int64_t _id) {
    return BossListIcon.LoadFound(_id, "UI/Boss/boss_list_img_" + std::to_string(_id));
}

namespace {
const ResetHook resetHook{ResetPhase::State, &BossList::ResetInstance};
} // namespace

} // namespace hero
