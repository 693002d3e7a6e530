// The ranking's seeded players: a fresh server shows full daily and total lists. They are
// accounts of their own kind (account type 9), which no login can reach.
#include "server/game/GameRules.h"
#include "server/game/GameService.h"
#include "platform/log/Log.h"

namespace heroserver {

namespace {
constexpr int SEED_ACCOUNT_TYPE = 9;
} // namespace

bool GameService::SeedRankingPlayers(std::string* error) {
    std::unique_lock lock(mutex_);
    if (rules_.rankSeedNames.empty())
        return true;
    if (!store_.IsOpen() || !store_.Begin()) {
        *error = "the account store is not open";
        return false;
    }
    const std::int64_t now = Now();
    const std::int64_t today = DayOf(now);
    int made = 0;
    try {
        for (std::size_t i = 0; i < rules_.rankSeedNames.size(); ++i) {
            const std::string id = "ranking-seed-" + std::to_string(i + 1);
            const std::string& name = rules_.rankSeedNames[i];
            std::optional<std::int64_t> uid = store_.FindByAccount(SEED_ACCOUNT_TYPE, id);
            std::optional<Account> account;
            if (uid) {
                account = store_.Load(*uid);
            } else if (!store_.NicknameTaken(name, -1)) {
                account = rules::NewAccount(rules_, rng_, store_.NextId("member", 100001), SEED_ACCOUNT_TYPE, id,
                                            id, now, store_);
                ++made;
            }
            if (!account)
                continue; // a player took the name first
            Account::Member& m = account->member;
            const int k = static_cast<int>(i);
            m.nickname = name;
            m.memberGrade = 2;
            m.rankPointTotal = 6000 - 90 * k + (k % 7) * 13;
            m.avrAttackPointPerSecond = 900 - 12 * k + (k % 5) * 7;
            m.bossLevel = std::max(1, 30 - k / 2);
            m.skinID = -1 - k % 16;
            m.shirtsID = -1 - (k * 5) % 16;
            // Today's points come back every new day, so the daily list is full too.
            if (m.rankDay != today) {
                m.rankDay = today;
                m.rankPointToday = 700 - 11 * k + (k % 3) * 5;
            }
            if (!store_.Save(*account)) {
                *error = "a seeded ranking player could not be saved";
                store_.Rollback();
                return false;
            }
        }
    } catch (const std::exception& e) {
        *error = std::string("the seeded ranking players could not be made: ") + e.what();
        store_.Rollback();
        return false;
    }
    if (!store_.Commit()) {
        *error = "the seeded ranking players could not be committed";
        return false;
    }
    if (made > 0)
        hero::Log::Info("server: " + std::to_string(made) + " seeded ranking players made");
    return true;
}

} // namespace heroserver
