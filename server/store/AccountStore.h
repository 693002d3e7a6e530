#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/store/Account.h"
#include "server/store/SqliteDb.h"

namespace heroserver {

// Accounts, store orders and spent receipts in one SQLite file ("hero-server.db" in the server's
// data folder). Changes are not thread-safe: the caller runs one transaction at a time (Begin to
// Commit) and no read meanwhile; reads outside a transaction may run on several threads at once.
// Loaded accounts are kept as last committed, so a read need not parse the stored text again.
class AccountStore {
public:
    struct Order {
        std::int64_t orderNo = 0;
        std::int64_t memberUID = 0;
        std::string itemKey;
        int state = 0; // ORDER_OPEN or ORDER_CLOSED
    };
    static constexpr int ORDER_OPEN = 0;
    static constexpr int ORDER_CLOSED = 1;
    static constexpr const char* FILE_NAME = "hero-server.db";

    bool Open(const std::string& dataDir, std::string* error);
    void Close();
    bool IsOpen() const { return db_.IsOpen(); }

    // BEGIN IMMEDIATE; the flag of failed statements is cleared.
    bool Begin();
    // COMMIT, unless a statement failed since Begin: then it rolls back and returns false.
    bool Commit();
    void Rollback();

    std::optional<Account> Load(std::int64_t memberUID);
    std::optional<std::int64_t> FindByAccount(int accountType, const std::string& accountID);
    bool Save(const Account& account);
    // The stored form of an account (two accounts that serialise alike are the same).
    static std::string Serialize(const Account& account);
    // Accounts written since the store was opened (tests: reads must not write).
    std::uint64_t SaveCount() const { return saves_; }
    // Accounts loaded from the file rather than from memory (tests, benches).
    std::uint64_t ParseCount() const { return parses_.load(); }
    bool NicknameTaken(const std::string& nickname, std::int64_t exceptMemberUID);
    // The next number of a named sequence ("member", "mail", "order"), starting at `first`.
    std::int64_t NextId(const std::string& sequence, std::int64_t first);

    std::optional<std::int64_t> CreateOrder(std::int64_t memberUID, const std::string& itemKey,
                                            const std::string& price, const std::string& currency, std::int64_t now);
    std::optional<Order> FindOrder(std::int64_t orderNo);
    bool CloseOrder(std::int64_t orderNo, std::int64_t now);
    // Receipts are kept only as a hash of their signed data, so a replay can be recognised
    // without storing the receipt itself.
    bool ReceiptUsed(const std::string& receiptHash);
    bool AddReceipt(const std::string& receiptHash, std::int64_t orderNo, std::int64_t memberUID, std::int64_t now);

    // The answers of an account's recent writes by the client's request id, so a write sent
    // again (its answer was lost) gets its first answer back instead of being applied twice.
    // Kept in the write's own transaction; at most ANSWERS_KEPT per account, none older than
    // ANSWER_KEPT_MS (older ones are neither found nor kept).
    struct KeptAnswer {
        std::string protocol;
        std::string answer;
    };
    static constexpr int ANSWERS_KEPT = 64;
    static constexpr std::int64_t ANSWER_KEPT_MS = 24LL * 3600 * 1000;
    std::optional<KeptAnswer> FindAnswer(std::int64_t memberUID, const std::string& requestID, std::int64_t now);
    bool KeepAnswer(std::int64_t memberUID, const std::string& requestID, const std::string& protocol,
                    const std::string& answer, std::int64_t now);
    // How many answers an account has kept (tests).
    int KeptAnswerCount(std::int64_t memberUID);

    // Member numbers ordered by points (ties: the older account first), at most `limit`.
    std::vector<std::int64_t> RankToday(std::int64_t day, int limit);
    std::vector<std::int64_t> RankTotal(int limit);
    // 1-based place of an account in the lists above.
    int PlaceToday(std::int64_t day, std::int64_t points, std::int64_t memberUID);
    int PlaceTotal(std::int64_t points, std::int64_t memberUID);

    SqliteDb& Db() { return db_; }

private:
    void Remember(std::int64_t memberUID, std::shared_ptr<const Account> account);
    std::uint64_t saves_ = 0;
    std::atomic<std::uint64_t> parses_{0};
    SqliteDb db_;
    // Committed accounts by number. Saves of the open transaction wait in pending_ (seen by its
    // own loads) and replace the committed copy only when the transaction commits.
    static constexpr std::size_t MAX_CACHED = 4096;
    mutable std::mutex cacheMutex_;
    std::unordered_map<std::int64_t, std::shared_ptr<const Account>> cache_;
    std::unordered_map<std::int64_t, std::shared_ptr<const Account>> pending_;
    bool inTransaction_ = false;
};

} // namespace heroserver
