/*
 * Turns the text of one game request into the text of its answer, against an account store and a
 * set of rules tables. Handle parses the request, finds its handler by protocol name, and sends
 * read-only ones to HandleRead under a shared lock. A write holds the exclusive lock and one store
 * transaction while the account is loaded, brought up to now by Normalize, changed by the handler
 * and saved. BuildAnswer then turns the request's own copy of the account into JSON. UpdateAccount
 * and ReadAccount give other code the same locking and normalizing without a request. Open has to
 * succeed before accounts can be reached.
 */
#include "server/game/GameService.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/crypto/Cipher.h"
#include "platform/log/Log.h"
#include "server/game/GameRules.h"
#include "server/game/Handlers.h"
#include "server/game/RequestContext.h"

namespace heroserver {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

constexpr std::int64_t NINE_HOURS_MS = 9LL * 3600 * 1000;
constexpr std::int64_t DAY_MS = 24LL * 3600 * 1000;

// A float as the shortest decimal that reads back to the same float, so 0.1f goes out as 0.1.
double Dec(float value) {
    // Thirty-two characters hold the shortest form of any float. A plain widening to double would
    // make 0.1f go out as 0.10000000149011612.
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    double out = 0;
    std::from_chars(buf, res.ptr, out);
    return out;
}

ojson MemberJson(const Account::Member& m, std::int64_t now) {
    ojson o;
    o["memberUID"] = m.memberUID;
    o["memberGrade"] = m.memberGrade;
    o["nickname"] = m.nickname;
    o["level"] = m.level;
    o["cash"] = m.cash;
    o["gold"] = m.gold;
    o["actionPoint"] = m.actionPoint;
    o["gender"] = m.gender;
    o["attackPoint"] = m.attackPoint;
    o["defencePoint"] = Dec(m.defencePoint);
    o["evasionPoint"] = Dec(m.evasionPoint);
    o["criticalRatePoint"] = Dec(m.criticalRatePoint);
    o["criticalAttackPoint"] = m.criticalAttackPoint;
    o["superPowerPoint"] = m.superPowerPoint;
    o["skinID"] = m.skinID;
    o["shirtsID"] = m.shirtsID;
    o["pantsID"] = m.pantsID;
    o["hairID"] = m.hairID;
    o["faceID"] = m.faceID;
    o["headID"] = m.headID;
    o["decoID"] = m.decoID;
    o["attendance"] = m.attendance;
    o["attendanceReward"] = m.attendanceReward;
    o["nextTrainingType"] = m.nextTrainingType;
    o["nextTrainingRobotType"] = m.nextTrainingRobotType;
    o["nextTrainingBigint"] = m.nextTrainingBigint;
    o["nextTrainingFloat"] = Dec(m.nextTrainingFloat);
    o["lastTrainingTime"] = m.lastTrainingTime;
    o["trainingHealthCurrent"] = Dec(m.trainingHealthCurrent);
    o["trainingHealthMax"] = Dec(m.trainingHealthMax);
    o["reserveTime1"] = m.reserveTime1;
    o["reserveTime2"] = m.reserveTime2;
    o["reserveTime3"] = m.reserveTime3;
    o["reserveTime4"] = m.reserveTime4;
    o["reserveTime5"] = m.reserveTime5;
    o["bossLevel"] = m.bossLevel;
    // The end millisecond itself still counts, the same boundary as in Normalize. fireEndTime goes
    // out as stored, even when the type is reported as 0.
    o["fireType"] = m.fireEndTime >= now ? m.fireType : 0;
    o["fireEndTime"] = m.fireEndTime;
    return o;
}

// Gives the bare number -1 instead of an object when the account has no quest or the rules don't
// know its id, so "memberQuest" has two possible shapes.
ojson QuestJson(const Account& a, const RulesData& rules) {
    const RulesData::QuestRow* row = a.quest.questID > 0 ? rules.Quest(a.quest.questID) : nullptr;
    if (!row) return -1;
    ojson q;
    q["questID"] = row->questID;
    q["progress"] = a.quest.progress;
    q["questProgressMax"] = row->questGoal;
    q["questTitle"] = row->questName;
    q["questDesc"] = row->questDesc1;
    q["questTalkBoxBefore"] = row->questDesc2;
    q["questTalkBoxAfter"] = row->questDesc3;
    // The row's single reward is spread over five fields. A gold reward of 500 gives rewardGold
    // 500, rewardCash and rewardAP 0, and both ids -1. For equipment and items the id comes from
    // rewardReserveInt, and rewardAmount is not sent.
    q["rewardGold"] = row->rewardType == rules::REWARD_GOLD ? row->rewardAmount : 0;
    q["rewardCash"] = row->rewardType == rules::REWARD_CASH ? row->rewardAmount : 0;
    q["rewardAP"] = row->rewardType == rules::REWARD_AP ? row->rewardAmount : 0;
    q["rewardEquipID"] = row->rewardType == rules::REWARD_EQUIP ? row->rewardReserveInt : -1;
    q["rewardItemID"] = row->rewardType == rules::REWARD_ITEM ? row->rewardReserveInt : -1;
    q["state"] = a.quest.state;
    q["script"] = rules.Script(row->questID);
    return q;
}

// A section whose bit is not set leaves its key out entirely, while a set bit with no rows sends
// an empty array. The tickers come from the rules and not from the account, which lets BuildAnswer
// ask for them with an empty Account.
void AddLists(ojson& out, const Account& a, const RulesData& rules, unsigned sections) {
    const std::int64_t uid = a.member.memberUID;
    if (sections & SECTION_EQUIP) {
        ojson list = ojson::array();
        for (const Account::Equip& e : a.equips) list.push_back({{"memberUID", uid}, {"equipID", e.equipID}, {"level", e.level}});
        out["listMemberEquip"] = std::move(list);
    }
    if (sections & SECTION_MAIL) {
        ojson list = ojson::array();
        for (const Account::Mail& m : a.mails)
            list.push_back({{"mailUID", m.mailUID}, {"recvMemberUID", uid}, {"sendMemberUID", m.sendMemberUID},
                            {"sendNickname", m.sendNickname}, {"message", m.message}, {"giftType", m.giftType},
                            {"amount", m.amount}, {"reserveInt", m.reserveInt}, {"reserveLong", m.reserveLong},
                            {"reserveString", m.reserveString}, {"expiredate", m.expiredate}});
        out["listMemberMail"] = std::move(list);
    }
    if (sections & SECTION_SLOT) {
        ojson list = ojson::array();
        for (const Account::Slot& s : a.slots)
            list.push_back({{"memberUID", uid}, {"slotNo", s.slotNo}, {"slotState", s.slotState},
                            {"boxType", s.boxType}, {"openableTime", s.openableTime}});
        out["listMemberSlot"] = std::move(list);
    }
    if (sections & SECTION_ITEM) {
        ojson list = ojson::array();
        for (const Account::Item& i : a.items) list.push_back({{"memberUID", uid}, {"itemID", i.itemID}, {"amount", i.amount}});
        out["listMemberItem"] = std::move(list);
    }
    if (sections & SECTION_BUFF) {
        ojson list = ojson::array();
        for (const Account::Buff& b : a.buffs)
            list.push_back({{"memberUID", uid}, {"buffSlotNo", b.buffSlotNo}, {"buffSlotState", b.buffSlotState},
                            {"buffType", b.buffType}, {"buffEndTime", b.buffEndTime}});
        out["listMemberBuff"] = std::move(list);
    }
    if (sections & SECTION_BOSS) {
        ojson list = ojson::array();
        for (const Account::Boss& b : a.bosses)
            list.push_back({{"memberUID", uid}, {"bossLevel", b.bossLevel}, {"monsterUID", b.monsterUID},
                            {"hp", b.hp}, {"state", b.state}});
        out["listMemberBoss"] = std::move(list);
    }
    if (sections & SECTION_UPGRADE) {
        ojson list = ojson::array();
        for (const Account::Upgrade& u : a.upgrades)
            list.push_back({{"memberUID", uid}, {"upgradeID", u.upgradeID}, {"level", u.level}});
        out["listMemberUpgrade"] = std::move(list);
    }
    if (sections & SECTION_TICKER) {
        ojson list = ojson::array();
        for (const RulesData::Ticker& t : rules.Tickers()) list.push_back({{"idx", t.idx}, {"message", t.message}});
        out["listTickerList"] = std::move(list);
    }
}

// The smallest JSON answer, for the places where no RequestContext exists yet or the store cannot
// be used.
std::string EnvelopeOnly(std::int64_t now, int code, const std::string& message) {
    ojson out;
    out["currentTimeAtServer"] = now;
    out["resultCode"] = code;
    out["resultMessage"] = message;
    return out.dump();
}

// The client's id of a write ("requestID"), lower-cased: 32 hex digits (128 bits), or absent.
// False for anything else, which the request is refused for.
bool ReadRequestID(const json& request, std::string* out) {
    auto it = request.find("requestID");
    // An absent id succeeds and leaves `out` as it was, so Handle takes an empty string to mean
    // that nothing is to be kept or replayed.
    if (it == request.end()) return true;
    if (!it->is_string()) return false;
    const std::string& text = it->get_ref<const std::string&>();
    if (text.size() != 32) return false;
    std::string id;
    for (char c : text) {
        // Folding the case makes one id sent as "AB..." and later as "ab..." find the same kept
        // answer.
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
        id += c;
    }
    *out = std::move(id);
    return true;
}

// A kept answer sent again carries the present server time, so the client's clock does not
// step back by however long the answer was lost.
std::string Replayed(const std::string& keptAnswer, std::int64_t now) {
    // Parsing with exceptions off yields a discarded value on bad text, and the kept text then
    // goes out unchanged. The ordered type keeps the fields in their first order, with only the
    // time replaced in place.
    ojson out = ojson::parse(keptAnswer, nullptr, false);
    if (out.is_discarded() || !out.is_object()) return keptAnswer;
    out["currentTimeAtServer"] = now;
    return out.dump();
}

} // namespace

namespace {

// What each request number may be before any handler does arithmetic with it. Ids and codes
// are whole numbers of 32 bits (colours of skin and suit are negative ids); account and order
// numbers are whole and at most 2^53, as JSON carries them exactly; amounts are bounded so a
// sum or product of them never overflows.
struct KeyRange {
    const char* key;
    std::int64_t min, max;
};
constexpr std::int64_t MAX_EXACT = 1LL << 53;
// Two values at this limit multiply to 1,000,000,000,000, which fits 64 bits but not 32, so
// handlers have to keep such products in std::int64_t.
constexpr std::int64_t MAX_AMOUNT = 1'000'000;
constexpr KeyRange KEY_RANGES[] = {
    {"memberUID", 0, MAX_EXACT},
    {"orderNo", 0, MAX_EXACT},
    {"mailUID", 0, MAX_EXACT},
    {"amount", -MAX_AMOUNT, MAX_AMOUNT},
    {"amountLevel", -MAX_AMOUNT, MAX_AMOUNT},
    {"addLevel", -MAX_AMOUNT, MAX_AMOUNT},
    {"cashCount", -MAX_AMOUNT, MAX_AMOUNT},
};

// A key without a row gets the 32-bit range. A new key that carries larger numbers needs its own
// row in KEY_RANGES, or values above 2147483647 are turned down.
KeyRange RangeOf(const char* key) {
    for (const KeyRange& r : KEY_RANGES)
        if (std::strcmp(r.key, key) == 0) return r;
    return {key, INT32_MIN, INT32_MAX};
}

} // namespace

// Accepts a JSON number with a whole value inside [min, max], and writes `out` only on success.
// Strings, booleans and null are not converted.
bool RequestContext::WholeNumber(const nlohmann::json& value, std::int64_t min, std::int64_t max, std::int64_t* out) {
    std::int64_t v = 0;
    if (value.is_number_integer()) {
        // Without this check a huge unsigned value would wrap when read as signed:
        // 18446744073709551615 would become -1 and pass the 32-bit range.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return false;
        v = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        // 5.0 is five; 100001.5 is no account number.
        double d = value.get<double>();
        // The bounds come before the cast because converting a double that does not fit
        // std::int64_t is undefined. They lie just under 2^53, where a double still holds each
        // whole number exactly.
        if (!(d >= -9.0e15 && d <= 9.0e15) || d != std::floor(d)) return false;
        v = static_cast<std::int64_t>(d);
    } else {
        return false;
    }
    if (v < min || v > max) return false;
    *out = v;
    return true;
}

// For numbers a request must have: a missing, fractional or out-of-range value refuses the whole
// request and leaves `out` untouched. A handler has to stop when this returns false.
bool RequestContext::Int(const char* key, std::int64_t* out) {
    auto it = request.find(key);
    KeyRange range = RangeOf(key);
    if (it == request.end() || !WholeNumber(*it, range.min, range.max, out)) {
        Refuse(msg::BAD_REQUEST);
        return false;
    }
    return true;
}

bool RequestContext::Text(const char* key, std::string* out) {
    auto it = request.find(key);
    if (it == request.end() || !it->is_string()) {
        Refuse(msg::BAD_REQUEST);
        return false;
    }
    *out = it->get<std::string>();
    return true;
}

// For optional numbers: a bad value is treated like a missing one and refuses nothing. It is not
// clamped either, so "amount" 2000000 with a fallback of 1 gives 1, not 1000000.
std::int64_t RequestContext::IntOr(const char* key, std::int64_t fallback) const {
    auto it = request.find(key);
    KeyRange range = RangeOf(key);
    std::int64_t v = 0;
    if (it == request.end() || !WholeNumber(*it, range.min, range.max, &v)) return fallback;
    return v;
}

// A value of another type counts as missing. The account checks read "deviceID" this way, so a
// number there becomes an empty device and ends as an account mismatch.
std::string RequestContext::TextOr(const char* key, const std::string& fallback) const {
    auto it = request.find(key);
    return it != request.end() && it->is_string() ? it->get<std::string>() : fallback;
}

GameService::GameService() { Register(); }
GameService::~GameService() { Close(); }

// Runs once, from the constructor. Handle looks names up before it takes mutex_, so the map must
// not change while requests are being served.
void GameService::Register() {
    RegisterAccountHandlers(handlers_);
    RegisterEquipHandlers(handlers_);
    RegisterSlotHandlers(handlers_);
    RegisterProgressHandlers(handlers_);
}

// Replaces the rules under the exclusive lock, but BuildAnswer reads them after the lock is
// released, so this must not run while requests are in progress. A non-zero randomSeed makes the
// random sequence repeatable; 0 draws a seed from the system.
bool GameService::Open(RulesData rules, const Settings& settings, std::string* error) {
    std::unique_lock lock(mutex_);
    rules_ = std::move(rules);
    settings_ = settings;
    rng_.seed(settings.randomSeed ? settings.randomSeed : std::random_device{}());
    return store_.Open(settings.dataDir, error);
}

// Waits until requests holding the lock are done. Later ones find the store closed and answer with
// a server error.
void GameService::Close() {
    std::unique_lock lock(mutex_);
    store_.Close();
}

// The offset has a mutex of its own, so the time can be read while mutex_ is held, as
// UpdateAccount and ReadAccount do.
std::int64_t GameService::Now() const {
    using namespace std::chrono;
    std::int64_t unixMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    std::lock_guard<std::mutex> lock(clockMutex_);
    return unixMs + clockOffset_;
}

// Requests already under way keep the time they took at their start.
void GameService::AdvanceClock(std::int64_t ms) {
    std::lock_guard<std::mutex> lock(clockMutex_);
    clockOffset_ += ms;
}

std::int64_t GameService::DayOf(std::int64_t protocolMs) {
    // Protocol times are plain Unix ms; the calendar day turns at midnight UTC+9.
    const std::int64_t local = protocolMs + NINE_HOURS_MS;
    // Division in C++ rounds toward zero, so negative times are rounded down by hand: a local time
    // of -1 gives day -1, not 0. On the positive side, 54,000,000 ms (15:00 UTC) plus nine hours
    // is 86,400,000, the first millisecond of day 1.
    return local >= 0 ? local / DAY_MS : -((-local + DAY_MS - 1) / DAY_MS);
}

// Empty means the text is not a JSON object, and "?" means an object without a string name. Handle
// treats that second case as an empty name.
std::string GameService::ProtocolName(const std::string& requestText) {
    json req = json::parse(requestText, nullptr, false);
    if (req.is_discarded() || !req.is_object()) return {};
    auto it = req.find("requestProtocol");
    return it != req.end() && it->is_string() ? it->get<std::string>() : std::string("?");
}

// Applies what the passing of time alone has done to an account: health, boxes, buffs, mail and
// the daily rank points. It changes only the copy it is given, so it may run under the shared
// lock, and the caller decides whether the result is saved.
void GameService::Normalize(Account& a, std::int64_t now) {
    Account::Member& m = a.member;
    // At full health the regeneration clock restarts at now; otherwise time spent at full would
    // count as healing as soon as health is lost. A stamp that is unset or in the future restarts
    // too, since it would give a false or negative number of steps.
    if (m.trainingHealthCurrent >= m.trainingHealthMax || m.healthTime <= 0 || m.healthTime > now) {
        m.healthTime = now;
    } else {
        // One point per full interval. With an interval of 60,000 ms and 150,000 ms elapsed, 2
        // points are added and the clock moves on by 120,000 ms.
        std::int64_t steps = (now - m.healthTime) / rules_.trainingHealthRegenMs;
        if (steps > 0) {
            m.trainingHealthCurrent =
                std::min(m.trainingHealthMax, m.trainingHealthCurrent + static_cast<float>(steps));
            // The clock advances by whole steps and not to now, which keeps the remainder.
            // Otherwise an account with requests more frequent than the interval would never heal.
            m.healthTime += steps * rules_.trainingHealthRegenMs;
        }
    }
    for (Account::Slot& s : a.slots)
        if (s.slotState == rules::BOX_SLOT_STATE_OPENNING && s.openableTime <= now)
            s.slotState = rules::BOX_SLOT_STATE_READY_OPEN;
    // A type of -1 marks an empty buff slot, while 0 is a real type. A buff still holds in its end
    // millisecond, whereas a box is ready in the very millisecond of its openableTime.
    for (Account::Buff& b : a.buffs)
        if (b.buffType >= 0 && b.buffEndTime < now) {
            b.buffType = -1;
            b.buffEndTime = -1;
        }
    if (m.fireType != 0 && m.fireEndTime < now) m.fireType = 0;
    const int today = rules::CalendarDate(DayOf(now));
    // Mail stays through the whole of its expiry date and goes the day after. A date of 0 or less
    // never expires.
    std::erase_if(a.mails, [today](const Account::Mail& mail) { return mail.expiredate > 0 && mail.expiredate < today; });
    // Any difference resets the points, so a clock that is set back to an earlier day does so too.
    if (m.rankDay != DayOf(now)) {
        m.rankDay = DayOf(now);
        m.rankPointToday = 0;
    }
}

std::string GameService::Refusal(const std::string& message) const { return EnvelopeOnly(Now(), 0, message); }

// With `commit` false the request runs in full and its answer is built, but the transaction is
// rolled back. Only text that is not a JSON object gets HTTP status 400 here; other failures are
// reported inside the JSON body.
GameService::Answer GameService::Handle(const std::string& requestText, bool commit, bool mayCreateAccount) {
    Answer answer;
    json req = json::parse(requestText, nullptr, false);
    if (req.is_discarded() || !req.is_object()) {
        answer.httpStatus = 400;
        answer.body = "bad request: the body is not a JSON object";
        return answer;
    }
    // Read once, so timers, stored stamps and the time in the answer agree within one request.
    const std::int64_t now = Now();
    auto protoIt = req.find("requestProtocol");
    answer.protocol = protoIt != req.end() && protoIt->is_string() ? protoIt->get<std::string>() : std::string();
    auto handlerIt = handlers_.find(answer.protocol);
    if (handlerIt == handlers_.end()) {
        answer.body = EnvelopeOnly(now, 0, msg::UNKNOWN_PROTOCOL);
        return answer;
    }
    const HandlerInfo& info = handlerIt->second;
    answer.known = true;
    if (info.readOnly) return HandleRead(req, info, std::move(answer), now);

    // Held until the transaction has ended, so writes run one at a time and no read sees a
    // half-made change.
    std::unique_lock lock(mutex_);
    if (!store_.IsOpen() || !store_.Begin()) {
        answer.body = EnvelopeOnly(now, 0, msg::SERVER_ERROR);
        return answer;
    }
    ojson extra = ojson::object();
    RequestContext ctx(req, *this, rules_, store_, rng_, now, extra);
    ctx.mayCreateAccount = mayCreateAccount;
    std::string loadedData;
    std::int64_t loadedHealthTime = 0;
    std::string requestID;
    std::string keptBody;
    std::optional<AccountStore::KeptAnswer> kept;
    try {
        if (info.needsAccount) {
            std::int64_t uid = 0;
            std::string device = ctx.TextOr("deviceID", "");
            if (!ctx.Int("memberUID", &uid)) {
                ctx.Refuse(msg::ACCOUNT_MISMATCH);
            } else {
                ctx.loaded = store_.Load(uid);
                // An unknown number and a foreign device get the same answer, so guessing numbers
                // tells nothing about other accounts.
                if (!ctx.loaded || device.empty() || !hero::Cipher::SameText(ctx.loaded->member.deviceID, device)) {
                    ctx.Refuse(msg::ACCOUNT_MISMATCH);
                } else {
                    // Taken before Normalize, so changes made by time alone, such as expired mail,
                    // also count as a difference and are saved.
                    loadedData = AccountStore::Serialize(*ctx.loaded);
                    loadedHealthTime = ctx.loaded->member.healthTime;
                    Normalize(*ctx.loaded, now);
                    // Points into ctx.loaded, which must not be reset or replaced before the
                    // answer is built.
                    ctx.account = &*ctx.loaded;
                }
            }
        }
        // Ids are looked at only when an account is already loaded. A request that needs no
        // account runs without a kept answer, so sending it again runs its handler again.
        if (!ctx.refused && ctx.account && !ReadRequestID(req, &requestID)) ctx.Refuse(msg::BAD_REQUEST);
        if (!ctx.refused && !requestID.empty()) {
            kept = store_.FindAnswer(ctx.account->member.memberUID, requestID, now);
            // One id names one write; the same id on another request is the client's mistake.
            if (kept && kept->protocol != answer.protocol) ctx.Refuse(msg::BAD_REQUEST);
        }
        if (!ctx.refused && !kept) info.handler(ctx);
        // A request that changed nothing (a read) writes nothing. At full health the top-up clock
        // only follows the present (every request restarts it before health can be spent), so
        // that alone is no change worth a write.
        if (!ctx.refused && !kept && ctx.account) {
            // The comparison works on a copy, so when something else did change, the account is
            // saved with its real healthTime.
            Account compared = *ctx.account;
            if (compared.member.trainingHealthCurrent >= compared.member.trainingHealthMax)
                compared.member.healthTime = loadedHealthTime;
            if (AccountStore::Serialize(compared) != loadedData && !store_.Save(*ctx.account))
                ctx.Refuse(msg::SERVER_ERROR);
        }
        // The answer is kept with the write it reports, so either both are committed or neither.
        if (!ctx.refused && !kept && !requestID.empty()) {
            // Built inside the lock because the text belongs to the same transaction. The same
            // string is sent below, so the client gets exactly what was kept.
            keptBody = BuildAnswer(ctx, now);
            if (!store_.KeepAnswer(ctx.account->member.memberUID, requestID, answer.protocol, keptBody, now))
                ctx.Refuse(msg::SERVER_ERROR);
        }
    } catch (const std::exception& e) {
        hero::Log::Error("server: " + answer.protocol + " failed: " + e.what());
        ctx.Refuse(msg::SERVER_ERROR);
    }

    // An id reused under another protocol has been refused above and falls through to the ordinary
    // rollback. A replay leaves `applied` false.
    if (kept && !ctx.refused) {
        // A write sent again: its first answer, on the present clock, and nothing changes.
        store_.Rollback();
        lock.unlock();
        answer.memberUID = ctx.account->member.memberUID;
        answer.body = Replayed(kept->answer, now);
        return answer;
    }
    if (ctx.refused || !commit) {
        store_.Rollback();
    } else if (!store_.Commit()) {
        // A failed commit becomes a refusal, which also stops the prepared keptBody from being
        // sent below.
        ctx.Refuse(msg::SERVER_ERROR);
    } else {
        answer.applied = true;
    }
    // The number of a new account is reported only after the commit, because a rollback removes
    // that account again.
    if (ctx.account && (!ctx.createdAccount || answer.applied)) answer.memberUID = ctx.account->member.memberUID;
    answer.createdAccount = ctx.createdAccount && answer.applied;
    answer.creationRefused = ctx.creationRefused;
    answer.refused = ctx.refused;
    // The answer is built from this request's own copy of the account and the read-only rules.
    lock.unlock();
    answer.body = !ctx.refused && !keptBody.empty() ? std::move(keptBody) : BuildAnswer(ctx, now);
    return answer;
}

// Checks the caller owns the account it names and loads it into the context, brought up to now.
// Refuses otherwise.
static void LoadCaller(RequestContext& ctx, AccountStore& store, GameService& service, std::int64_t now) {
    std::int64_t uid = 0;
    std::string device = ctx.TextOr("deviceID", "");
    if (!ctx.Int("memberUID", &uid)) {
        ctx.Refuse(msg::ACCOUNT_MISMATCH);
        return;
    }
    ctx.loaded = store.Load(uid);
    // An unknown number and a foreign device get the same answer, so guessing numbers tells
    // nothing about other accounts.
    if (!ctx.loaded || device.empty() || !hero::Cipher::SameText(ctx.loaded->member.deviceID, device)) {
        ctx.Refuse(msg::ACCOUNT_MISMATCH);
        return;
    }
    // A read never saves this copy, so the stored account keeps its old stamps and the next
    // request works the elapsed time out again from them.
    service.Normalize(*ctx.loaded, now);
    ctx.account = &*ctx.loaded;
}

// Has no transaction and no save: what a handler changes in the account shows in the answer and is
// then lost. A "requestID" is ignored here.
GameService::Answer GameService::HandleRead(const json& req, const HandlerInfo& info, Answer answer, std::int64_t now) {
    ojson extra = ojson::object();
    RequestContext ctx(req, *this, rules_, store_, rng_, now, extra);
    {
        // The inner block frees the lock before the JSON is built, so a large answer does not hold
        // up writers.
        std::shared_lock lock(mutex_);
        if (!store_.IsOpen()) {
            answer.body = EnvelopeOnly(now, 0, msg::SERVER_ERROR);
            return answer;
        }
        try {
            if (info.needsAccount) LoadCaller(ctx, store_, *this, now);
            if (!ctx.refused) info.handler(ctx);
        } catch (const std::exception& e) {
            hero::Log::Error("server: " + answer.protocol + " failed: " + e.what());
            ctx.Refuse(msg::SERVER_ERROR);
        }
    }
    if (ctx.account) answer.memberUID = ctx.account->member.memberUID;
    answer.refused = ctx.refused;
    answer.body = BuildAnswer(ctx, now);
    return answer;
}

// Built from the request's own copy of the account and the read-only rules, outside the lock.
std::string GameService::BuildAnswer(RequestContext& ctx, std::int64_t now) const {
    // A refusal carries no account data, even if the account was loaded or partly changed before
    // the handler refused.
    if (ctx.refused) {
        ojson out;
        if (ctx.sendDownloadUrl && !rules_.downLoadURL.empty()) out["downLoadURL"] = rules_.downLoadURL;
        out["currentTimeAtServer"] = now;
        out["resultCode"] = ctx.resultCode;
        out["resultMessage"] = ctx.resultMessage;
        return out.dump();
    }
    ojson out;
    const Account* a = ctx.account;
    if (a && (ctx.sections & SECTION_MEMBER)) out["memberData"] = MemberJson(a->member, now);
    for (int i = 0; i < RulesData::TABLE_COUNT; ++i)
        if (ctx.sendTables[i]) out[RulesData::TABLE_KEYS[i]] = rules_.Rows(i);
    if (ctx.sendVersions) {
        ojson versions = ojson::array();
        // Tables are numbered from 1 in the protocol, so index 0 goes out as dataNo 1.
        for (int i = 0; i < RulesData::TABLE_COUNT; ++i)
            versions.push_back({{"dataNo", i + 1}, {"dataVersion", rules_.Version(i)}});
        out["dataVersion"] = std::move(versions);
    }
    // Without an account only the tickers can be sent. The other section bits are masked off, or
    // the empty Account would go out as empty lists.
    if (a) AddLists(out, *a, rules_, ctx.sections);
    else if (ctx.sections & SECTION_TICKER) AddLists(out, Account{}, rules_, SECTION_TICKER);
    if (a && (ctx.sections & SECTION_QUEST)) out["memberQuest"] = QuestJson(*a, rules_);
    if (ctx.sendDownloadUrl && !rules_.downLoadURL.empty()) out["downLoadURL"] = rules_.downLoadURL;
    // Copied after the sections, so a handler's value replaces a section of the same key. The time
    // and result fields come last and cannot be overridden by a handler.
    for (auto it = ctx.extra.begin(); it != ctx.extra.end(); ++it) out[it.key()] = it.value();
    out["currentTimeAtServer"] = now;
    out["resultCode"] = ctx.resultCode;
    out["resultMessage"] = ctx.resultMessage;
    return out.dump();
}

// Changes one account outside a request. A false from `change`, an unknown number, an exception or
// a failed save rolls everything back. `change` runs with the exclusive lock held, so it must not
// call back into methods that take mutex_, or it would deadlock.
bool GameService::UpdateAccount(std::int64_t memberUID, const std::function<bool(Account&)>& change) {
    std::unique_lock lock(mutex_);
    if (!store_.IsOpen() || !store_.Begin()) return false;
    std::optional<Account> account = store_.Load(memberUID);
    bool ok = false;
    try {
        if (account) {
            Normalize(*account, Now());
            ok = change(*account) && store_.Save(*account);
        }
    } catch (const std::exception& e) {
        hero::Log::Error(std::string("server: account update failed: ") + e.what());
        ok = false;
    }
    if (!ok) {
        store_.Rollback();
        return false;
    }
    return store_.Commit();
}

// Gives `read` a copy brought up to now, valid only during the call and not written back. Unlike
// in UpdateAccount, an exception from the callback reaches the caller. The shared lock is held
// meanwhile, so `read` must not start an update.
bool GameService::ReadAccount(std::int64_t memberUID, const std::function<void(const Account&)>& read) {
    std::shared_lock lock(mutex_);
    if (!store_.IsOpen()) return false;
    std::optional<Account> account = store_.Load(memberUID);
    if (!account) return false;
    Normalize(*account, Now());
    read(*account);
    return true;
}

} // namespace heroserver
