// Developer set-up: guest accounts made past the tutorial when the server starts, so end-to-end
// tests of the hub start there. Only the command line (or an embedding test) can ask for them.
#include "server/game/GameRules.h"
#include "server/game/GameService.h"
#include "platform/log/Log.h"

namespace heroserver {

bool GameService::SeedDevAccount(const std::string& deviceID, const std::string& nickname, std::string* error) {
    std::unique_lock lock(mutex_);
    if (deviceID.empty() || nickname.empty()) {
        *error = "a developer account needs a device id and a nickname";
        return false;
    }
    if (!store_.IsOpen() || !store_.Begin()) {
        *error = "the account store is not open";
        return false;
    }
    bool ok = false;
    try {
        std::optional<std::int64_t> uid = store_.FindByAccount(0, deviceID);
        std::optional<Account> account;
        if (uid) {
            account = store_.Load(*uid);
        } else if (!store_.NicknameTaken(nickname, -1)) {
            std::int64_t newUid = store_.NextId("member", 100001);
            account = rules::NewAccount(rules_, rng_, newUid, 0, deviceID, deviceID, Now(), store_);
        } else {
            *error = "the nickname " + nickname + " is taken";
        }
        if (account) {
            Account::Member& m = account->member;
            if (m.nickname.empty())
                m.nickname = nickname;
            // Grade 2: nickname chosen and tutorial done.
            if (m.memberGrade < 2)
                m.memberGrade = 2;
            ok = store_.Save(*account);
            if (!ok)
                *error = "the developer account could not be saved";
        }
    } catch (const std::exception& e) {
        *error = std::string("the developer account could not be made: ") + e.what();
        ok = false;
    }
    if (!ok) {
        store_.Rollback();
        return false;
    }
    if (!store_.Commit()) {
        *error = "the developer account could not be committed";
        return false;
    }
    hero::Log::Info("server: developer account ready for device " + deviceID);
    return true;
}

} // namespace heroserver
