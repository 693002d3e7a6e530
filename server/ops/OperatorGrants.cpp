/*
 * Carries an operator's gifts and take-backs from a command line process to the server through a
 * table in the account store. QueueOperatorGrant checks the grant and inserts a row with appliedAt
 * 0; ApplyOperatorGrants, called repeatedly by the server, collects the open rows and applies each
 * through the service's UpdateAccount. The row is marked and the account changed in one
 * transaction, which keeps a grant from being applied twice. Queueing, collecting and ShowAccount
 * use short-lived SQLite connections of their own, while changes go through the service's
 * connection.
 */
#include "server/ops/OperatorGrants.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "platform/log/Log.h"
#include "server/game/GameRules.h"
#include "server/game/GameService.h"
#include "server/store/AccountStore.h"

namespace heroserver {
namespace {

namespace fs = std::filesystem;

// appliedAt 0 means still open; applying a grant sets the time instead of deleting the row, so the
// table keeps a record of who gave what and why.
const char* const GRANTS_TABLE = R"sql(
CREATE TABLE IF NOT EXISTS operator_grants (
    id INTEGER PRIMARY KEY,
    memberUID INTEGER NOT NULL,
    gold INTEGER NOT NULL, gems INTEGER NOT NULL, stones INTEGER NOT NULL,
    itemID INTEGER NOT NULL, itemAmount INTEGER NOT NULL, equipID INTEGER NOT NULL,
    byWhom TEXT NOT NULL, why TEXT NOT NULL,
    queuedAt INTEGER NOT NULL,
    appliedAt INTEGER NOT NULL DEFAULT 0
))sql";

// What the player reads on the gift; the operator's reason stays in the server's log.
constexpr const char* GIFT_MESSAGE = "운영팀이 보낸 선물입니다.";

std::string StorePath(const std::string& dataDir) { return (fs::path(dataDir) / AccountStore::FILE_NAME).string(); }

// Owns one SQLite handle. Declare it before the Stmt objects that use it: they are then destroyed
// first, and sqlite3_close refuses to close a connection with unfinalized statements.
struct Connection {
    sqlite3* db = nullptr;
    ~Connection() {
        if (db) sqlite3_close(db);
    }
    bool Open(const std::string& path, int flags, std::string* error) {
        if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            // A failed open usually still yields a handle, which holds the error text and is
            // closed by the destructor; it is null only when memory ran out.
            if (error) *error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
            return false;
        }
        // Another process may hold the store's lock, so SQLite retries for up to 5 seconds before
        // reporting it busy.
        sqlite3_busy_timeout(db, 5000);
        return true;
    }
};

// A failed prepare leaves s null and is not reported here, so callers test s before stepping.
// Binding to a null statement only returns an error, and finalizing one does nothing.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
};

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Gold 500 and gems -20 read "gold +500, gems -20". The result is empty when there is nothing to
// give or take, and QueueOperatorGrant relies on that as its test.
std::string Describe(const OperatorGrant& g) {
    std::string out;
    auto add = [&](const char* what, std::int64_t n) {
        if (n != 0) out += std::string(out.empty() ? "" : ", ") + what + " " + (n > 0 ? "+" : "") + std::to_string(n);
    };
    add("gold", g.gold);
    add("gems", g.gems);
    add("stones", g.stones);
    // An item id without an amount is left out, the same condition under which ApplyOperatorGrants
    // skips it.
    if (g.itemID > 0 && g.itemAmount != 0) add(("item " + std::to_string(g.itemID)).c_str(), g.itemAmount);
    if (g.equipID > 0) out += std::string(out.empty() ? "" : ", ") + "equip " + std::to_string(g.equipID);
    return out;
}

// A gift as mail, a take-back straight from the balance (never below zero).
void Give(Account& account, GameService& service, std::int64_t now, std::int64_t amount, int giftType,
          std::int64_t& balance) {
    if (amount > 0) {
        // A gift leaves the balance alone, as the amount travels in the mail. It is capped before
        // the cast to int: 3,000,000,000 is sent as 2,000,000,000.
        rules::AddMail(account, service.Store(), service.Rules(), now, GIFT_MESSAGE, giftType,
                       static_cast<int>(std::min<std::int64_t>(amount, 2'000'000'000)), 0);
    } else if (amount < 0) {
        // Taking 50 from a balance of 30 leaves 0, not -20. An amount of 0 reaches neither branch.
        balance = std::max<std::int64_t>(0, balance + amount);
    }
}

// Lets balance fields of different integer types share Give, which works on a 64-bit reference:
// the value is widened, possibly reduced, and written back.
template <typename T>
void Take(T& balance, std::int64_t amount, Account& account, GameService& service, std::int64_t now, int giftType) {
    std::int64_t value = static_cast<std::int64_t>(balance);
    Give(account, service, now, amount, giftType, value);
    balance = static_cast<T>(value);
}

} // namespace

bool QueueOperatorGrant(const std::string& dataDir, const OperatorGrant& g, std::int64_t* id, std::string* error) {
    if (!fs::exists(StorePath(dataDir))) {
        if (error) *error = "no account store in " + dataDir;
        return false;
    }
    if (g.by.empty() || g.why.empty()) {
        if (error) *error = "say who grants it and why (--by NAME --why TEXT)";
        return false;
    }
    if (Describe(g).empty()) {
        if (error) *error = "nothing to grant: give --gold, --gems, --stones, --item ID:COUNT or --equip ID";
        return false;
    }
    Connection c;
    if (!c.Open(StorePath(dataDir), SQLITE_OPEN_READWRITE, error)) return false;
    {
        // The block finalizes this lookup before the table is created and written, so no read
        // stays open on the connection.
        Stmt member(c.db, "SELECT 1 FROM members WHERE memberUID = ?");
        sqlite3_bind_int64(member.s, 1, g.memberUID);
        if (!member.s || sqlite3_step(member.s) != SQLITE_ROW) {
            if (error) *error = "no account " + std::to_string(g.memberUID);
            return false;
        }
    }
    // The queue table is made by the first grant; on later calls the statement changes nothing.
    if (sqlite3_exec(c.db, GRANTS_TABLE, nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error) *error = std::string("cannot prepare the grant queue: ") + sqlite3_errmsg(c.db);
        return false;
    }
    Stmt insert(c.db, "INSERT INTO operator_grants (memberUID, gold, gems, stones, itemID, itemAmount, equipID, "
                      "byWhom, why, queuedAt) VALUES (?,?,?,?,?,?,?,?,?,?)");
    // The positions count from 1 and follow the column list of the INSERT, so a new column means
    // renumbering here.
    sqlite3_bind_int64(insert.s, 1, g.memberUID);
    sqlite3_bind_int64(insert.s, 2, g.gold);
    sqlite3_bind_int64(insert.s, 3, g.gems);
    sqlite3_bind_int64(insert.s, 4, g.stones);
    sqlite3_bind_int(insert.s, 5, g.itemID);
    sqlite3_bind_int(insert.s, 6, g.itemAmount);
    sqlite3_bind_int(insert.s, 7, g.equipID);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text; -1 means up to the terminator.
    sqlite3_bind_text(insert.s, 8, g.by.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.s, 9, g.why.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert.s, 10, NowMs());
    // Outside an explicit transaction a single INSERT commits by itself, so a polling server sees
    // the whole row or none of it.
    if (!insert.s || sqlite3_step(insert.s) != SQLITE_DONE) {
        if (error) *error = std::string("cannot queue the grant: ") + sqlite3_errmsg(c.db);
        return false;
    }
    // This is the row's id, since an INTEGER PRIMARY KEY is the rowid. It is kept per connection,
    // so inserts by other processes cannot disturb it.
    if (id) *id = sqlite3_last_insert_rowid(c.db);
    hero::Log::Info("operator grant #" + std::to_string(sqlite3_last_insert_rowid(c.db)) + " queued for " +
                    std::to_string(g.memberUID) + " by " + g.by + ": " + g.why + " (" + Describe(g) + ")");
    return true;
}

// Works in two passes: the open rows are copied to memory and the reading connection is closed,
// then each grant gets its own account update. One that fails does not hold back those after it.
int ApplyOperatorGrants(GameService& service, const std::string& dataDir) {
    struct Row {
        std::int64_t id;
        OperatorGrant grant;
    };
    std::vector<Row> pending;
    {
        // Read from a connection of our own: the queue is written by other processes, and the
        // service's connection belongs to its request lock.
        Connection c;
        // A store that cannot be opened counts as nothing to do; the rows stay open for the next
        // call.
        if (!c.Open(StorePath(dataDir), SQLITE_OPEN_READONLY, nullptr)) return 0;
        // Queue order matters because take-backs stop at zero. From 0 items, +5 then -5 ends at 0,
        // but -5 then +5 would end at 5.
        Stmt q(c.db, "SELECT id, memberUID, gold, gems, stones, itemID, itemAmount, equipID, byWhom, why "
                     "FROM operator_grants WHERE appliedAt = 0 ORDER BY id");
        if (!q.s) return 0; // no queue yet
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            Row r{sqlite3_column_int64(q.s, 0), {}};
            r.grant.memberUID = sqlite3_column_int64(q.s, 1);
            r.grant.gold = sqlite3_column_int64(q.s, 2);
            r.grant.gems = sqlite3_column_int64(q.s, 3);
            r.grant.stones = sqlite3_column_int64(q.s, 4);
            r.grant.itemID = sqlite3_column_int(q.s, 5);
            r.grant.itemAmount = sqlite3_column_int(q.s, 6);
            r.grant.equipID = sqlite3_column_int(q.s, 7);
            // SQLite's text pointer is valid only until the next step, so it is copied into a
            // string. Both text columns are NOT NULL, so the pointer is not null for a stored row.
            r.grant.by = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 8));
            r.grant.why = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 9));
            pending.push_back(std::move(r));
        }
    }
    // A grant that cannot apply is said once, not every second.
    static std::set<std::int64_t> reported;
    int applied = 0;
    for (const Row& r : pending) {
        const OperatorGrant& g = r.grant;
        const bool ok = service.UpdateAccount(g.memberUID, [&](Account& account) {
            SqliteDb& db = service.Store().Db();
            // Marked in the same transaction as the change, and only while still open: once,
            // whichever server process applies it.
            SqliteDb::Statement open(db, "SELECT appliedAt FROM operator_grants WHERE id = ?");
            open.Bind(1, r.id);
            // The list was read earlier on another connection, so the row is looked at again here;
            // if it is gone or already marked, the account is not touched.
            if (!open.Step() || open.ColumnInt(0) != 0) return false;
            SqliteDb::Statement mark(db, "UPDATE operator_grants SET appliedAt = ? WHERE id = ?");
            mark.Bind(1, NowMs()).Bind(2, r.id);
            // Marking comes before the changes, so a failed mark returns with the account still
            // unchanged.
            if (!mark.Run()) return false;
            const std::int64_t now = service.Now();
            Take(account.member.gold, g.gold, account, service, now, rules::REWARD_GOLD);
            // The names differ between the two sides: gems are kept in cash, and stones in
            // actionPoint below.
            Take(account.member.cash, g.gems, account, service, now, rules::REWARD_CASH);
            Take(account.member.actionPoint, g.stones, account, service, now, rules::REWARD_AP);
            if (g.itemID > 0 && g.itemAmount != 0) {
                const Account::Item* item = account.FindItem(g.itemID);
                const int have = item ? item->amount : 0;
                // With 3 held and -5 asked, max(-5, -3) takes only 3. With none held a take-back
                // becomes 0, and a positive amount passes unchanged.
                account.AddItem(g.itemID, std::max(g.itemAmount, -have));
            }
            if (g.equipID > 0) rules::AddMail(account, service.Store(), service.Rules(), now, GIFT_MESSAGE,
                                              rules::REWARD_EQUIP, 1, g.equipID);
            return true;
        });
        if (ok) {
            ++applied;
            hero::Log::Info("operator grant #" + std::to_string(r.id) + " applied to " + std::to_string(g.memberUID) +
                            " by " + g.by + ": " + g.why + " (" + Describe(g) + ")");
        } else if (reported.insert(r.id).second) {
            // Reached only the first time an id fails, because insert reports false for one
            // already in the set. The set lives as long as the process, so a restart warns again.
            hero::Log::Warn("operator grant #" + std::to_string(r.id) + " for " + std::to_string(g.memberUID) +
                            " could not be applied (unknown account or store failure); it stays queued");
        }
    }
    return applied;
}

bool ShowAccount(const std::string& dataDir, std::int64_t memberUID, std::string* out, std::string* error) {
    if (!fs::exists(StorePath(dataDir))) {
        if (error) *error = "no account store in " + dataDir;
        return false;
    }
    Connection c;
    // Opened read-only, so looking at an account cannot change the store.
    if (!c.Open(StorePath(dataDir), SQLITE_OPEN_READONLY, error)) return false;
    Stmt q(c.db, "SELECT accountType, nickname, rankPointToday, rankPointTotal, data FROM members "
                 "WHERE memberUID = ?");
    sqlite3_bind_int64(q.s, 1, memberUID);
    if (!q.s || sqlite3_step(q.s) != SQLITE_ROW) {
        if (error) *error = "no account " + std::to_string(memberUID);
        return false;
    }
    // The ordered variant keeps the keys in the order they are set below.
    nlohmann::ordered_json j;
    j["memberUID"] = memberUID;
    j["accountType"] = sqlite3_column_int(q.s, 0);
    j["nickname"] = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 1));
    j["rankPointToday"] = sqlite3_column_int64(q.s, 2);
    j["rankPointTotal"] = sqlite3_column_int64(q.s, 3);
    j["account"] = nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(q.s, 4)), nullptr, false);
    // A guest's device id is its login: an operator's screen (or a pasted support ticket) never shows it.
    if (auto& member = j["account"]["member"]; member.is_object()) {
        // The values are replaced, not removed, so the output still shows that the field exists;
        // absent fields are not added.
        for (const char* secret : {"accountID", "deviceID"})
            if (member.contains(secret)) member[secret] = "(hidden)";
    }
    *out = j.dump(2);
    return true;
}

} // namespace heroserver
