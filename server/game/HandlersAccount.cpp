/*
 * Answers the requests about who a player is: login, profile, tutorial, attendance, training,
 * ranking and coupons, plus the rules tables a client lacks. A handler reads its fields through
 * RequestContext, refuses and returns early when a check fails, and otherwise edits ctx.account in
 * place and names in ctx.sections the parts the answer should carry. Login finds or makes the
 * account itself, and LoadDB uses none; the others expect ctx.account to be set before they run.
 * Attendance is counted at login and paid by a separate request, and training pays a gain rolled
 * beforehand, then rolls the next.
 */
#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/text/Utf8.h"
#include "server/game/GameRules.h"
#include "server/game/GameService.h"
#include "server/game/Handlers.h"
#include "server/game/RequestContext.h"

namespace heroserver {

using ojson = nlohmann::ordered_json;

namespace {

// Measured in bytes of the text as sent, not characters; an id of exactly 128 bytes is still
// accepted.
constexpr std::size_t MAX_ID_BYTES = 128;
constexpr std::int64_t MIN_TRAINING_INTERVAL_MS = 1000;

// Counts characters; -1 for invalid UTF-8 or a control character.
int NicknameLength(const std::string& text) {
    // Checked first so that only well-formed text is split into code points below.
    if (!hero::utf8::IsValid(text)) return -1;
    int count = 0;
    for (char32_t c : hero::utf8::CodePoints(text)) {
        // Covers the control ranges below 0x20, DEL, and 0x80 to 0x9F.
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return -1;
        ++count;
    }
    // The count is of code points, not bytes: three Hangul syllables take nine bytes in UTF-8 but
    // count as 3, while a combining mark counts as one of its own.
    return count;
}

// Checks and stores a nickname; false after refusing.
bool SetNickname(RequestContext& ctx, const std::string& nickname) {
    int length = NicknameLength(nickname);
    // The negative length has to be caught here; further down, -1 would pass for a name that is
    // merely too short and get the wrong message.
    if (length < 0 || nickname.find_first_of("<>") != std::string::npos) {
        ctx.Refuse("사용할 수 없는 닉네임입니다.");
        return false;
    }
    // A name of spaces alone names no one.
    if (length < 2 || hero::utf8::IsBlankText(nickname)) {
        ctx.Refuse("2글자 이상 입력해주세요.");
        return false;
    }
    // Together with the check above this allows 2 to 12 characters, both ends included.
    if (length > 12) {
        ctx.Refuse("닉네임은 12글자 이하로 입력해주세요.");
        return false;
    }
    if (ctx.store.NicknameTaken(nickname, ctx.account->member.memberUID)) {
        ctx.Refuse("이미 사용 중인 닉네임입니다.");
        return false;
    }
    // Written only after every check has passed, so a refused name leaves the old one in place.
    ctx.account->member.nickname = nickname;
    return true;
}

// Counts the different days on which the player logged in, not a streak: a missed day resets
// nothing, and a second login on the same day changes nothing. Login is the sole caller, so a
// session that runs past midnight is not counted for the new day until the next login.
void CountAttendance(Account& a, std::int64_t now) {
    std::int64_t day = GameService::DayOf(now);
    if (a.member.attendanceDay == day) return;
    a.member.attendanceDay = day;
    a.member.attendance += 1;
}

// Runs with no account loaded. The checks on ids, version and device come before the store is
// touched, so an outdated client neither creates an account nor takes one over from another
// device.
void Login(RequestContext& ctx) {
    std::int64_t type = 0;
    std::string accountID, deviceID;
    if (!ctx.Int("accountType", &type) || !ctx.Text("accountID", &accountID) || !ctx.Text("deviceID", &deviceID)) return;
    if (type < 0 || type > 3 || accountID.empty() || deviceID.empty() || accountID.size() > MAX_ID_BYTES ||
        deviceID.size() > MAX_ID_BYTES) {
        ctx.Refuse(msg::BAD_REQUEST);
        return;
    }
    std::string appVersion = ctx.TextOr("appVersion", "");
    if (rules::CompareVersions(appVersion, ctx.rules.minAppVersion) < 0) {
        ctx.sendDownloadUrl = true;
        ctx.Refuse("새로운 버전이 있습니다. 업데이트 후 이용해주세요.", 2);
        return;
    }
    // A guest account is the device itself: it can only be reached from that device.
    if (type == 0 && accountID != deviceID) {
        ctx.Refuse("기기 정보가 올바르지 않습니다.");
        return;
    }
    std::optional<std::int64_t> uid = ctx.store.FindByAccount(static_cast<int>(type), accountID);
    if (uid) {
        ctx.loaded = ctx.store.Load(*uid);
        // An identity that is known but cannot be loaded must stop here. Treating it as absent
        // would make a second account for the same type and id.
        if (!ctx.loaded) {
            ctx.Refuse(msg::SERVER_ERROR);
            return;
        }
    } else {
        if (!ctx.mayCreateAccount) {
            ctx.creationRefused = true;
            ctx.Refuse(msg::TOO_MANY_ACCOUNTS);
            return;
        }
        ctx.createdAccount = true;
        std::int64_t newUid = ctx.store.NextId("member", 100001);
        ctx.loaded = rules::NewAccount(ctx.rules, ctx.rng, newUid, static_cast<int>(type), accountID, deviceID, ctx.now,
                                       ctx.store);
    }
    // Points into the optional held by ctx.loaded, so that must keep its value for as long as
    // ctx.account is used.
    ctx.account = &*ctx.loaded;
    // The latest login wins: requests from any other device are refused from now on.
    ctx.account->member.deviceID = deviceID;
    // Stored timers are brought up to the present before the whole account is sent back.
    ctx.service.Normalize(*ctx.account, ctx.now);
    CountAttendance(*ctx.account, ctx.now);
    ctx.sections = SECTION_ALL;
    ctx.resultMessage = "접속되었습니다.";
}

void MemberDataR(RequestContext& ctx) {
    ctx.sections = SECTION_ALL;
}

void LoadDB(RequestContext& ctx) {
    int held[RulesData::TABLE_COUNT];
    // A table the client does not mention keeps -1, so it is sent whenever its version is 0 or
    // higher.
    std::fill(std::begin(held), std::end(held), -1);
    // Absent: the client holds nothing yet. Present, it must be a list of whole numbers.
    auto it = ctx.request.find("dataVersion");
    if (it != ctx.request.end()) {
        if (!it->is_array()) return ctx.Refuse(msg::BAD_REQUEST);
        for (const auto& entry : *it) {
            std::int64_t n = 0, v = 0;
            // The order matters: indexing a const JSON object with a missing key is undefined, so
            // the shape and both keys are checked before either value is read.
            if (!entry.is_object() || !entry.contains("dataNo") || !entry.contains("dataVersion") ||
                !RequestContext::WholeNumber(entry["dataNo"], 1, RulesData::TABLE_COUNT, &n) ||
                !RequestContext::WholeNumber(entry["dataVersion"], INT32_MIN, INT32_MAX, &v))
                return ctx.Refuse(msg::BAD_REQUEST);
            // dataNo counts from 1 and the array from 0. If a number is listed twice, the later
            // entry wins.
            held[n - 1] = static_cast<int>(v);
        }
    }
    // Only a strictly newer table is sent: with version 4 here, a client holding 3 gets it, and
    // one holding 4 or 5 does not.
    for (int i = 0; i < RulesData::TABLE_COUNT; ++i) ctx.sendTables[i] = ctx.rules.Version(i) > held[i];
    ctx.sendVersions = true;
    ctx.sections = SECTION_TICKER;
}

void SetNicknameOnly(RequestContext& ctx) {
    std::string nickname;
    // Both calls refuse by themselves, so returning is enough. Unlike SetGender, this leaves
    // memberGrade alone.
    if (!ctx.Text("nickname", &nickname) || !SetNickname(ctx, nickname)) return;
    ctx.sections = SECTION_MEMBER;
    ctx.resultMessage = "닉네임이 변경되었습니다.";
}

void SetGender(RequestContext& ctx) {
    std::string nickname;
    std::int64_t gender = 0, shirts = 0, pants = 0;
    if (!ctx.Text("nickname", &nickname) || !ctx.Int("gender", &gender) || !ctx.Int("shirtsID", &shirts) ||
        !ctx.Int("pantsID", &pants))
        return;
    if (gender != 0 && gender != 1) {
        ctx.Refuse(msg::BAD_REQUEST);
        return;
    }
    // Shirts and pants start as one of the sixteen colours (ids -1..-16).
    if (shirts < -16 || shirts > -1 || pants < -16 || pants > -1) {
        ctx.Refuse(msg::BAD_REQUEST);
        return;
    }
    // Comes after the other fields are checked because it writes the name at once; a bad gender or
    // colour is thus refused before anything has changed.
    if (!SetNickname(ctx, nickname)) return;
    Account::Member& m = ctx.account->member;
    m.gender = static_cast<int>(gender);
    m.shirtsID = static_cast<int>(shirts);
    m.pantsID = static_cast<int>(pants);
    // Lifts a new account to grade 1, which CompleteTutorial requires, and never lowers one that
    // is already further on.
    if (m.memberGrade < 1) m.memberGrade = 1;
    ctx.sections = SECTION_MEMBER;
    ctx.resultMessage = "환영합니다, " + nickname + "!";
}

void CompleteTutorial(RequestContext& ctx) {
    Account::Member& m = ctx.account->member;
    if (m.memberGrade < 1) {
        ctx.Refuse("닉네임을 먼저 정해주세요.");
        return;
    }
    ctx.sections = SECTION_MEMBER;
    // A repeated request at grade 2 still succeeds but skips this block, so the piece is not
    // granted again, even if it has been sold since.
    if (m.memberGrade < 2) {
        m.memberGrade = 2;
        // The piece the tutorial's reward board shows: an account made before it was in the
        // rules, or one that sold it, gets it now, once, so the board shows what is owned.
        if (ctx.rules.Equip(rules::TUTORIAL_REWARD_EQUIP_ID) && !ctx.account->FindEquip(rules::TUTORIAL_REWARD_EQUIP_ID)) {
            rules::GrantEquip(*ctx.account, ctx.rules, rules::TUTORIAL_REWARD_EQUIP_ID);
            ctx.sections |= SECTION_EQUIP;
        }
    }
    ctx.resultMessage = "튜토리얼을 완료했습니다.";
}

void AttendanceR(RequestContext& ctx) {
    ctx.sections = SECTION_MEMBER;
}

// attendanceReward holds the attendance count at the last claim, so a reward is open only while
// attendance is ahead of it.
void AttendanceReward(RequestContext& ctx) {
    Account::Member& m = ctx.account->member;
    if (m.attendance <= 0 || m.attendanceReward >= m.attendance || ctx.rules.AttendanceDays() == 0) {
        ctx.Refuse("이미 출석 보상을 받았습니다.");
        return;
    }
    // Maps the running count onto a repeating table that starts at 1. With 7 days in the table,
    // attendance 7 gives (7-1)%7+1 = 7 and attendance 8 gives 1. The check above rules out a
    // division by zero.
    int day = (m.attendance - 1) % ctx.rules.AttendanceDays() + 1;
    const RulesData::AttendanceRow* row = ctx.rules.Attendance(day);
    if (row) {
        switch (row->giftType) {
        case rules::REWARD_GOLD: m.gold += row->amount; break;
        case rules::REWARD_CASH: m.cash += row->amount; break;
        case rules::REWARD_AP: m.actionPoint += row->amount; break;
        default: break;
        }
    }
    // Jumps to the full count instead of adding one: with attendance 5 and the last claim at 3,
    // day 5 is paid and day 4 is passed over.
    m.attendanceReward = m.attendance;
    ctx.sections = SECTION_MEMBER;
    ctx.resultMessage = "출석 보상을 받았습니다.";
}

// Pays the gain already stored in the nextTraining fields, takes the health cost, then rolls the
// gain for the next round. The request itself carries no amounts.
void TrainingFinish(RequestContext& ctx) {
    Account::Member& m = ctx.account->member;
    if (m.trainingHealthCurrent <= 0) {
        ctx.Refuse("체력이 부족합니다. 체력을 회복해주세요.");
        return;
    }
    // A stored time of 0 means no training yet, so the first one is not held back. A gap of
    // exactly 1000 ms passes.
    if (m.lastTrainingTime > 0 && ctx.now - m.lastTrainingTime < MIN_TRAINING_INTERVAL_MS) {
        ctx.Refuse("훈련이 너무 빠릅니다. 잠시 후 다시 시도해주세요.");
        return;
    }
    const std::int64_t big = m.nextTrainingBigint;
    const float frac = m.nextTrainingFloat;
    switch (m.nextTrainingType) {
    // Type 0 raises all six stats at once: whole-number points by big, fractional ones by frac.
    // Types 1 to 6 raise one each.
    case 0:
        m.attackPoint += big;
        m.criticalAttackPoint += big;
        m.superPowerPoint += big;
        m.defencePoint += frac;
        m.evasionPoint += frac;
        m.criticalRatePoint += frac;
        break;
    case 1: m.attackPoint += big; break;
    case 2: m.defencePoint += frac; break;
    case 3: m.evasionPoint += frac; break;
    case 4: m.criticalRatePoint += frac; break;
    case 5: m.criticalAttackPoint += big; break;
    case 6: m.superPowerPoint += big; break;
    case 7: m.cash += big; break;
    case 8:
        // The result is cut down to whole gold: 101 with a bonus of 0.5 makes 151.5 and pays 151.
        m.gold += static_cast<std::int64_t>(static_cast<double>(big) * (1.0 + rules::GoldBonus(*ctx.account, ctx.now)));
        break;
    case 9: m.actionPoint += static_cast<int>(big); break;
    default: break;
    }
    // Must run before health is reduced. The time restarts only when leaving full health; below
    // that, the stored time stays, so training does not push back a recovery already under way.
    if (m.trainingHealthCurrent >= m.trainingHealthMax) m.healthTime = ctx.now;
    // Any health above zero is enough to train, and the floor stops it going negative: 3 left at a
    // cost of 5 ends at 0.
    m.trainingHealthCurrent = std::max(0.0f, m.trainingHealthCurrent - static_cast<float>(ctx.rules.ConfigInt(34)));
    m.lastTrainingTime = ctx.now;
    m.trainingCount += 1;
    ctx.sections = SECTION_MEMBER;
    if (rules::AddQuestProgress(*ctx.account, ctx.rules, rules::QUEST_TYPE_TRAINING, 1)) ctx.sections |= SECTION_QUEST;
    // Must follow the payout, since it replaces the stored gain that the switch above reads.
    rules::RollTraining(*ctx.account, ctx.rules, ctx.rng, ctx.now);
    ctx.resultMessage = "훈련 완료!";
}

void TrainingHealthReset(RequestContext& ctx) {
    Account::Member& m = ctx.account->member;
    m.trainingHealthCurrent = m.trainingHealthMax;
    m.healthTime = ctx.now;
    ctx.sections = SECTION_MEMBER;
    ctx.resultMessage = "체력이 회복되었습니다!";
}

ojson RankRecord(const Account& a, int rank, std::int64_t points) {
    const Account::Member& m = a.member;
    ojson r;
    r["rank"] = rank;
    r["memberUID"] = m.memberUID;
    r["nickname"] = m.nickname;
    r["rankingPoint"] = points;
    r["bossLevel"] = m.bossLevel;
    r["avrAttackPointPerSecond"] = m.avrAttackPointPerSecond;
    r["skinID"] = m.skinID;
    r["shirtsID"] = m.shirtsID;
    r["pantsID"] = m.pantsID;
    r["faceID"] = m.faceID;
    r["hairID"] = m.hairID;
    r["headID"] = m.headID;
    r["decoID"] = m.decoID;
    return r;
}

void RankList(RequestContext& ctx) {
    const Account::Member& me = ctx.account->member;
    const std::int64_t day = GameService::DayOf(ctx.now);
    // The caller's own points as of this request (its row is saved only after the handler).
    auto build = [&](const std::vector<std::int64_t>& uids, bool today) {
        ojson list = ojson::array();
        int rank = 0;
        for (std::int64_t uid : uids) {
            // Counted before the account is loaded, so one that fails to load leaves a gap instead
            // of moving others up: if the second of three fails, the list shows ranks 1 and 3.
            ++rank;
            if (uid == me.memberUID) {
                list.push_back(RankRecord(*ctx.account, rank, today ? me.rankPointToday : me.rankPointTotal));
                continue;
            }
            std::optional<Account> other = ctx.store.Load(uid);
            if (!other) continue;
            list.push_back(RankRecord(*other, rank, today ? other->member.rankPointToday : other->member.rankPointTotal));
        }
        return list;
    };
    ctx.extra["listMemberRankToday"] = build(ctx.store.RankToday(day, ctx.rules.rankListSize), true);
    ctx.extra["listMemberRankTotal"] = build(ctx.store.RankTotal(ctx.rules.rankListSize), false);
    // The caller's own place is asked of the store separately, so it is given even when the player
    // falls outside the list. With no points the key is left out.
    if (me.rankPointToday > 0)
        ctx.extra["memberRankToday"] =
            RankRecord(*ctx.account, ctx.store.PlaceToday(day, me.rankPointToday, me.memberUID), me.rankPointToday);
    if (me.rankPointTotal > 0)
        ctx.extra["memberRankTotal"] =
            RankRecord(*ctx.account, ctx.store.PlaceTotal(me.rankPointTotal, me.memberUID), me.rankPointTotal);
    ctx.sections = SECTION_MEMBER;
}

void ActiveCoupon(RequestContext& ctx) {
    std::string code;
    if (!ctx.Text("couponText", &code)) return;
    // An overlong code skips the lookup and gets the same answer as an unknown one.
    const RulesData::Grant* grant = code.size() <= 64 ? ctx.rules.Coupon(code) : nullptr;
    if (!grant) {
        ctx.Refuse("존재하지 않는 쿠폰입니다.");
        return;
    }
    // Kept per account: using a code here does not use it up for other players.
    std::vector<std::string>& used = ctx.account->usedCoupons;
    if (std::find(used.begin(), used.end(), code) != used.end()) {
        ctx.Refuse("이미 사용한 쿠폰입니다.");
        return;
    }
    used.push_back(code);
    rules::ApplyGrant(*ctx.account, ctx.store, ctx.rules, ctx.now, *grant, "쿠폰 보상입니다.");
    ctx.sections = SECTION_MEMBER | SECTION_ITEM | SECTION_MAIL;
    ctx.resultMessage = grant->message.empty() ? "쿠폰이 적용되었습니다." : grant->message;
}

} // namespace

// The flags after each handler are needsAccount and readOnly. A handler marked read-only runs
// under the shared lock with no transaction, so it must not change the account or the store; one
// that starts to do so has to lose the flag.
void RegisterAccountHandlers(HandlerTable& t) {
    t["protocolLogin"] = {Login, false};
    t["protocolDBR"] = {LoadDB, false, true};
    t["protocolMemberDataR"] = {MemberDataR, true, true};
    t["protocolMemberDataNicknameU"] = {SetNicknameOnly, true};
    t["protocolMemberDataNicknameGenderU"] = {SetGender, true};
    t["protocolMemberDataTutorialClearU"] = {CompleteTutorial, true};
    t["protocolMemberAttendanceR"] = {AttendanceR, true, true};
    t["protocolAttendanceRewardU"] = {AttendanceReward, true};
    t["protocolTrainingFinish"] = {TrainingFinish, true};
    t["protocolTrainingHealthReset"] = {TrainingHealthReset, true};
    t["protocolMemberRankListR"] = {RankList, true, true};
    t["protocolMemberCouponU"] = {ActiveCoupon, true};
}

} // namespace heroserver
