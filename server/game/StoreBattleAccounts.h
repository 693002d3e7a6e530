#pragma once
#include <chrono>
#include <mutex>
#include <unordered_map>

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
    // Seats a member only from the address its last game request (with its own device id)
    // came from, within `confirmWindow`; a window of zero or less seats anyone.
    bool MayLogin(std::int64_t memberUID, const std::string& peer) override;

    // A game request of `memberUID` passed its identity check, coming from `peer`.
    void NoteGameRequest(std::int64_t memberUID, const std::string& peer);
    void SetConfirmWindow(std::chrono::milliseconds window) { confirmWindow_ = window; }

private:
    GameService& service_;
    struct Seen {
        std::string peer;
        std::chrono::steady_clock::time_point at;
    };
    std::mutex seenMutex_;
    std::unordered_map<std::int64_t, Seen> seen_;
    std::size_t pruneAt_ = 100000; // so a table of fresh entries is not swept on every request
    std::chrono::milliseconds confirmWindow_{std::chrono::minutes(10)};
};

} // namespace heroserver
