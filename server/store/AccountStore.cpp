/*
 * Keeps each account as one JSON text in a SQLite row, next to a few columns copied out of it so
 * that SQL can look up, compare and rank accounts without parsing. A change runs from Begin
 * through Load, edits on the returned copy and Save to Commit. Saved copies wait in pending_ until
 * COMMIT succeeds, and only then move to the cache that later loads read first. Statements report
 * failure through a flag on the connection, which Commit checks, so one failed step undoes the
 * whole transaction. Orders, spent receipts and kept answers share the connection and so commit or
 * roll back together with the account.
 */
#include "server/store/AccountStore.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/log/Log.h"

namespace heroserver {

// The field names become the JSON keys of the stored text. A key absent from an older row takes
// the value of a default-constructed object, so a field can be added without converting rows, but
// a renamed one reads back as its default. A field left out of the list is never stored. The
// nested types come before Account because its own conversion uses theirs.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Account::Member, memberUID, accountType, accountID, deviceID,
    memberGrade, nickname, level, cash, gold, actionPoint, gender, attackPoint, defencePoint, evasionPoint,
    criticalRatePoint, criticalAttackPoint, superPowerPoint, skinID, shirtsID, pantsID, hairID, faceID, headID, decoID,
    attendance, attendanceReward, attendanceDay, nextTrainingType, nextTrainingRobotType, nextTrainingBigint,
    nextTrainingFloat, lastTrainingTime, trainingCount, trainingHealthCurrent, trainingHealthMax, healthTime,
    reserveTime1, reserveTime2, reserveTime3, reserveTime4, reserveTime5, bossLevel, bossStarted, bossStartedAt, fireType,
    fireEndTime, rankDay, rankPointToday, rankPointTotal, avrAttackPointPerSecond, battleCount, createdAt)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Account::Equip, equipID, level)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Account::Item, itemID, amount)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Account::Upgrade, upgradeID, level)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Account::Slot, slotNo, slotState, boxType, openableTime)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Account::Buff, buffSlotNo, buffSlotState, buffType, buffEndTime)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Account::Mail, mailUID, sendMemberUID, sendNickname, message, giftType,
    amount, reserveInt, reserveLong, reserveString, expiredate)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Account::Boss, bossLevel, monsterUID, hp, state)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Account::Quest, questID, progress, state)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Account, member, equips, items, upgrades, slots, buffs, mails, bosses,
    quest, usedCoupons)

namespace {

// Runs on every Open, so each statement must tolerate what already exists; IF NOT EXISTS leaves an
// old table as it is, and a column added here would not reach existing files. In members, data
// holds the whole account and the other columns repeat parts of it for queries; Save writes both
// in one statement to keep them equal.
const char* const SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS members (
    memberUID INTEGER PRIMARY KEY,
    accountType INTEGER NOT NULL,
    accountID TEXT NOT NULL,
    nickname TEXT NOT NULL DEFAULT '',
    rankDay INTEGER NOT NULL DEFAULT 0,
    rankPointToday INTEGER NOT NULL DEFAULT 0,
    rankPointTotal INTEGER NOT NULL DEFAULT 0,
    data TEXT NOT NULL,
    UNIQUE (accountType, accountID)
);
CREATE INDEX IF NOT EXISTS members_nickname ON members (nickname);
CREATE TABLE IF NOT EXISTS sequences (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS orders (
    orderNo INTEGER PRIMARY KEY,
    memberUID INTEGER NOT NULL,
    itemKey TEXT NOT NULL,
    price TEXT NOT NULL,
    currency TEXT NOT NULL,
    state INTEGER NOT NULL,
    createdAt INTEGER NOT NULL,
    closedAt INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS receipts (
    receiptHash TEXT PRIMARY KEY,
    orderNo INTEGER NOT NULL,
    memberUID INTEGER NOT NULL,
    usedAt INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS request_answers (
    memberUID INTEGER NOT NULL,
    requestID TEXT NOT NULL,
    protocol TEXT NOT NULL,
    answer TEXT NOT NULL,
    answeredAt INTEGER NOT NULL,
    UNIQUE (memberUID, requestID)
);
CREATE INDEX IF NOT EXISTS request_answers_member ON request_answers (memberUID);
)sql";

} // namespace

// On failure the connection is closed again and the reason goes to `error`, which may be null.
bool AccountStore::Open(const std::string& dataDir, std::string* error) {
    std::error_code ec;
    // A folder that already exists is no error here; `ec` is set only when the folder cannot be
    // made.
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        if (error) *error = "cannot create the data folder " + dataDir + ": " + ec.message();
        return false;
    }
    std::string path = (std::filesystem::path(dataDir) / FILE_NAME).string();
    if (!db_.Open(path, error)) return false;
    if (!db_.Exec(SCHEMA)) {
        if (error) *error = "cannot prepare the account store " + path + ": " + db_.LastError();
        db_.Close();
        return false;
    }
    // A store that opens but cannot be written (a read-only file or folder) would turn every
    // login into a server error; say so now instead.
    bool began = false;
    // The conditions run in order and stop at the first failure. Creating and dropping a table
    // forces a real write, which opening alone does not prove possible. `began` records whether a
    // transaction was opened and so needs a ROLLBACK; that also removes the probe table, since
    // SQLite's table changes are transactional.
    if (db_.ReadOnly() || !(began = db_.Exec("BEGIN IMMEDIATE")) || !db_.Exec("CREATE TABLE store_write_probe(x)") ||
        !db_.Exec("DROP TABLE store_write_probe") || !db_.Exec("COMMIT")) {
        // Taken before the ROLLBACK below, whose own failure could replace the error text.
        std::string why = db_.ReadOnly() ? std::string("the file is read-only") : db_.LastError();
        if (began) db_.Exec("ROLLBACK");
        if (error) *error = "the account store " + path + " cannot be written (" + why + ")";
        db_.Close();
        return false;
    }
    db_.ClearFailed();
    return true;
}

// The cached accounts belong to the file being closed; kept, they would answer loads after an Open
// on another folder.
void AccountStore::Close() {
    db_.Close();
    std::lock_guard<std::mutex> lock(cacheMutex_);
    cache_.clear();
    pending_.clear();
    inTransaction_ = false;
}

// IMMEDIATE takes SQLite's write lock at once, so a competing writer shows up here and not halfway
// through the changes. After false there is no transaction: a Save would then stand alone and go
// straight to the cache.
bool AccountStore::Begin() {
    db_.ClearFailed();
    pending_.clear();
    inTransaction_ = db_.Exec("BEGIN IMMEDIATE");
    return inTransaction_;
}

bool AccountStore::Commit() {
    // Catches failures whose result the caller did not look at, such as the write in NextId.
    if (db_.Failed()) {
        Rollback();
        return false;
    }
    if (!db_.Exec("COMMIT")) {
        Rollback();
        return false;
    }
    inTransaction_ = false;
    // Only after COMMIT succeeded, so other loads never see an account that the file does not
    // hold.
    for (auto& [uid, account] : pending_) Remember(uid, std::move(account));
    pending_.clear();
    return true;
}

void AccountStore::Rollback() {
    // ROLLBACK can fail by itself, for instance when SQLite has already ended the transaction
    // after an error. The flag is cleared only if it was clear before, so an earlier failure stays
    // visible to the caller.
    bool failed = db_.Failed();
    db_.Exec("ROLLBACK");
    if (!failed) db_.ClearFailed();
    inTransaction_ = false;
    pending_.clear();
}

// With 4096 accounts held, a new number empties the cache and leaves just that one, while a newer
// copy of an account already held replaces it and clears nothing.
void AccountStore::Remember(std::int64_t memberUID, std::shared_ptr<const Account> account) {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    // A bounded memory: past the bound it starts over rather than tracking use.
    if (cache_.size() >= MAX_CACHED && !cache_.count(memberUID)) cache_.clear();
    cache_[memberUID] = std::move(account);
}

// Looks in the open transaction's saves, then the cache, then the file. The result is a copy, so
// edits affect nothing until Save. Missing and damaged accounts both give nullopt; only the log
// tells them apart.
std::optional<Account> AccountStore::Load(std::int64_t memberUID) {
    if (inTransaction_) {
        auto it = pending_.find(memberUID);
        if (it != pending_.end()) return *it->second;
    }
    {
        // Held while the account is copied out, because several reads may run at once and one of
        // them may be changing the cache.
        std::lock_guard<std::mutex> lock(cacheMutex_);
        auto it = cache_.find(memberUID);
        if (it != cache_.end()) return *it->second;
    }
    ++parses_;
    SqliteDb::Statement st(db_, "SELECT data FROM members WHERE memberUID = ?1");
    st.Bind(1, memberUID);
    if (!st.Step()) return std::nullopt;
    // With exceptions turned off, broken text gives a discarded value instead of throwing.
    auto parsed = nlohmann::json::parse(st.ColumnText(0), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        hero::Log::Error("store: account " + std::to_string(memberUID) + " is damaged");
        return std::nullopt;
    }
    // Well-formed JSON can still throw here, for example when a number field holds text.
    try {
        Account account = parsed.get<Account>();
        // The row's key decides the number, whatever the stored text says.
        account.member.memberUID = memberUID;
        // Not saved in this transaction (that copy is pending), so the row is the committed state.
        Remember(memberUID, std::make_shared<const Account>(account));
        return account;
    } catch (const nlohmann::json::exception& e) {
        hero::Log::Error("store: account " + std::to_string(memberUID) + " is damaged: " + e.what());
        return std::nullopt;
    }
}

std::optional<std::int64_t> AccountStore::FindByAccount(int accountType, const std::string& accountID) {
    SqliteDb::Statement st(db_, "SELECT memberUID FROM members WHERE accountType = ?1 AND accountID = ?2");
    st.Bind(1, accountType).Bind(2, accountID);
    if (!st.Step()) return std::nullopt;
    return st.ColumnInt(0);
}

// The JSON object sorts its keys, so equal accounts give equal text. dump() throws on strings that
// are not valid UTF-8; in Save that happens before the statement is prepared.
std::string AccountStore::Serialize(const Account& account) { return nlohmann::json(account).dump(); }

bool AccountStore::Save(const Account& account) {
    ++saves_;
    const Account::Member& m = account.member;
    std::string data = Serialize(account);
    // The upsert covers a clash on memberUID only. If another member already has the same
    // accountType and accountID, the statement fails and that member's row stays untouched.
    SqliteDb::Statement st(db_,
        "INSERT INTO members (memberUID, accountType, accountID, nickname, rankDay, rankPointToday, rankPointTotal, "
        "data) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (memberUID) DO UPDATE SET accountType = "
        "excluded.accountType, accountID = excluded.accountID, nickname = excluded.nickname, rankDay = "
        "excluded.rankDay, rankPointToday = excluded.rankPointToday, rankPointTotal = excluded.rankPointTotal, data = "
        "excluded.data");
    st.Bind(1, m.memberUID).Bind(2, m.accountType).Bind(3, m.accountID).Bind(4, m.nickname).Bind(5, m.rankDay);
    st.Bind(6, m.rankPointToday).Bind(7, m.rankPointTotal).Bind(8, data);
    if (!st.Run()) return false;
    auto copy = std::make_shared<const Account>(account);
    // Inside a transaction the copy must wait for Commit, since a rollback would leave the cache
    // ahead of the file.
    if (inTransaction_)
        pending_[m.memberUID] = std::move(copy);
    else
        Remember(m.memberUID, std::move(copy));
    return true;
}

// Leaving out `exceptMemberUID` lets an account keep its own name. The nickname index is not
// unique, so the check holds only if it shares a transaction with the Save that follows. A failed
// query also reads as not taken, but then Commit refuses.
bool AccountStore::NicknameTaken(const std::string& nickname, std::int64_t exceptMemberUID) {
    SqliteDb::Statement st(db_, "SELECT 1 FROM members WHERE nickname = ?1 AND memberUID <> ?2 LIMIT 1");
    st.Bind(1, nickname).Bind(2, exceptMemberUID);
    return st.Step();
}

// The table holds the last number given out. With `first` 100001 and no row, the call returns and
// stores 100001, and the next returns 100002. Read and write are separate statements, so call it
// inside a transaction; after a rollback the same number is given again.
std::int64_t AccountStore::NextId(const std::string& sequence, std::int64_t first) {
    std::int64_t next = first;
    {
        SqliteDb::Statement st(db_, "SELECT value FROM sequences WHERE name = ?1");
        st.Bind(1, sequence);
        if (st.Step()) next = st.ColumnInt(0) + 1;
    }
    SqliteDb::Statement up(db_,
        "INSERT INTO sequences (name, value) VALUES (?1, ?2) ON CONFLICT (name) DO UPDATE SET value = excluded.value");
    up.Bind(1, sequence).Bind(2, next);
    // The number is returned even if this write fails; the failed flag then makes Commit roll
    // back.
    up.Run();
    return next;
}

std::optional<std::int64_t> AccountStore::CreateOrder(std::int64_t memberUID, const std::string& itemKey,
                                                      const std::string& price, const std::string& currency,
                                                      std::int64_t now) {
    std::int64_t orderNo = NextId("order", 100001);
    SqliteDb::Statement st(db_,
        "INSERT INTO orders (orderNo, memberUID, itemKey, price, currency, state, createdAt) VALUES (?1, ?2, ?3, ?4, "
        "?5, ?6, ?7)");
    st.Bind(1, orderNo).Bind(2, memberUID).Bind(3, itemKey).Bind(4, price).Bind(5, currency).Bind(6, ORDER_OPEN);
    st.Bind(7, now);
    if (!st.Run()) return std::nullopt;
    return orderNo;
}

std::optional<AccountStore::Order> AccountStore::FindOrder(std::int64_t orderNo) {
    SqliteDb::Statement st(db_, "SELECT orderNo, memberUID, itemKey, state FROM orders WHERE orderNo = ?1");
    st.Bind(1, orderNo);
    if (!st.Step()) return std::nullopt;
    Order o;
    o.orderNo = st.ColumnInt(0);
    o.memberUID = st.ColumnInt(1);
    o.itemKey = st.ColumnText(2);
    o.state = static_cast<int>(st.ColumnInt(3));
    return o;
}

bool AccountStore::CloseOrder(std::int64_t orderNo, std::int64_t now) {
    // The state condition keeps the first closedAt when an order is closed twice. An update that
    // matches no row still completes, so true means the statement ran, not that an open order was
    // found.
    SqliteDb::Statement st(db_, "UPDATE orders SET state = ?1, closedAt = ?2 WHERE orderNo = ?3 AND state = ?4");
    st.Bind(1, ORDER_CLOSED).Bind(2, now).Bind(3, orderNo).Bind(4, ORDER_OPEN);
    return st.Run();
}

bool AccountStore::ReceiptUsed(const std::string& receiptHash) {
    SqliteDb::Statement st(db_, "SELECT 1 FROM receipts WHERE receiptHash = ?1");
    st.Bind(1, receiptHash);
    return st.Step();
}

// receiptHash is the primary key, so a second insert of the same hash fails and takes the whole
// transaction with it; ask ReceiptUsed first.
bool AccountStore::AddReceipt(const std::string& receiptHash, std::int64_t orderNo, std::int64_t memberUID,
                              std::int64_t now) {
    SqliteDb::Statement st(db_, "INSERT INTO receipts (receiptHash, orderNo, memberUID, usedAt) VALUES (?1, ?2, ?3, ?4)");
    st.Bind(1, receiptHash).Bind(2, orderNo).Bind(3, memberUID).Bind(4, now);
    return st.Run();
}

std::optional<AccountStore::KeptAnswer> AccountStore::FindAnswer(std::int64_t memberUID, const std::string& requestID,
                                                                 std::int64_t now) {
    SqliteDb::Statement st(db_,
        "SELECT protocol, answer FROM request_answers WHERE memberUID = ?1 AND requestID = ?2 AND answeredAt >= ?3");
    // The limit is inclusive: an answer exactly 24 hours old (86,400,000 ms) is still found, and
    // the pruning in KeepAnswer keeps it too.
    st.Bind(1, memberUID).Bind(2, requestID).Bind(3, now - ANSWER_KEPT_MS);
    if (!st.Step()) return std::nullopt;
    return KeptAnswer{st.ColumnText(0), st.ColumnText(1)};
}

bool AccountStore::KeepAnswer(std::int64_t memberUID, const std::string& requestID, const std::string& protocol,
                              const std::string& answer, std::int64_t now) {
    // An expired row of the same id may still be there; the new answer replaces it as the newest.
    SqliteDb::Statement drop(db_, "DELETE FROM request_answers WHERE memberUID = ?1 AND requestID = ?2");
    drop.Bind(1, memberUID).Bind(2, requestID);
    if (!drop.Run()) return false;
    // Without the delete above, the UNIQUE pair would reject this insert. A new row takes a row id
    // above the highest in the table, which the pruning below relies on.
    SqliteDb::Statement put(db_,
        "INSERT INTO request_answers (memberUID, requestID, protocol, answer, answeredAt) VALUES (?1, ?2, ?3, ?4, ?5)");
    put.Bind(1, memberUID).Bind(2, requestID).Bind(3, protocol).Bind(4, answer).Bind(5, now);
    if (!put.Run()) return false;
    // Rows go in answer order, so the account's newest ANSWERS_KEPT have its highest row ids (the
    // index on memberUID walks them in that order).
    SqliteDb::Statement prune(db_,
        "DELETE FROM request_answers WHERE memberUID = ?1 AND (answeredAt < ?2 OR rowid <= (SELECT rowid FROM "
        "request_answers WHERE memberUID = ?1 ORDER BY rowid DESC LIMIT 1 OFFSET ?3))");
    // OFFSET 64 skips the newest 64 rows and lands on the 65th, which goes together with all older
    // ones. With 64 rows or fewer the subquery is NULL, the comparison matches nothing, and only
    // the age limit removes rows.
    prune.Bind(1, memberUID).Bind(2, now - ANSWER_KEPT_MS).Bind(3, ANSWERS_KEPT);
    return prune.Run();
}

// Expired answers still count until the account's next KeepAnswer deletes them.
int AccountStore::KeptAnswerCount(std::int64_t memberUID) {
    SqliteDb::Statement st(db_, "SELECT COUNT(*) FROM request_answers WHERE memberUID = ?1");
    st.Bind(1, memberUID);
    return st.Step() ? static_cast<int>(st.ColumnInt(0)) : 0;
}

// rankPointToday keeps its value from the day in rankDay, so the day filter is what leaves out
// points from earlier days. Accounts without points are not listed, and a negative limit means no
// limit in SQLite.
std::vector<std::int64_t> AccountStore::RankToday(std::int64_t day, int limit) {
    std::vector<std::int64_t> out;
    SqliteDb::Statement st(db_,
        "SELECT memberUID FROM members WHERE rankDay = ?1 AND rankPointToday > 0 ORDER BY rankPointToday DESC, "
        "memberUID ASC LIMIT ?2");
    st.Bind(1, day).Bind(2, limit);
    while (st.Step()) out.push_back(st.ColumnInt(0));
    return out;
}

std::vector<std::int64_t> AccountStore::RankTotal(int limit) {
    std::vector<std::int64_t> out;
    SqliteDb::Statement st(db_,
        "SELECT memberUID FROM members WHERE rankPointTotal > 0 ORDER BY rankPointTotal DESC, memberUID ASC LIMIT ?1");
    st.Bind(1, limit);
    while (st.Step()) out.push_back(st.ColumnInt(0));
    return out;
}

// Counts the accounts ahead and adds one, with the same tie order as RankToday. For member 7 with
// 300 points, against 500, 300 (member 3) and 300 (member 9), two are ahead, so the place is 3.
// `points` should equal the stored value, or the account's own row may be counted. COUNT yields a
// row even for no matches, so 0 means the query failed.
int AccountStore::PlaceToday(std::int64_t day, std::int64_t points, std::int64_t memberUID) {
    SqliteDb::Statement st(db_,
        "SELECT COUNT(*) FROM members WHERE rankDay = ?1 AND (rankPointToday > ?2 OR (rankPointToday = ?2 AND "
        "memberUID < ?3))");
    st.Bind(1, day).Bind(2, points).Bind(3, memberUID);
    return st.Step() ? static_cast<int>(st.ColumnInt(0)) + 1 : 0;
}

// Works like PlaceToday without the day. An account with 0 points still gets a place, although
// RankTotal leaves it out.
int AccountStore::PlaceTotal(std::int64_t points, std::int64_t memberUID) {
    SqliteDb::Statement st(db_,
        "SELECT COUNT(*) FROM members WHERE rankPointTotal > ?1 OR (rankPointTotal = ?1 AND memberUID < ?2)");
    st.Bind(1, points).Bind(2, memberUID);
    return st.Step() ? static_cast<int>(st.ColumnInt(0)) + 1 : 0;
}

} // namespace heroserver
