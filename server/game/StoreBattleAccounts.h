#pragma once
#include "server/battle/BattleAccounts.h"

namespace heroserver {

class GameService;

// The battle server's reads and credits, carried out on the game server's account store under
// the same lock and transaction rules as an HTTP request.
class StoreBattleAccounts : public BattleAccounts {
public:
    explicit StoreBattleAccounts(GameService& service) : service_(service) {}
    std::optional<BattleMember> LookupMember(std::int64_t memberUID) override;
    BattleCreditOutcome CreditResult(const BattleCredit& credit) override;

private:
    GameService& service_;
};

} // namespace heroserver
