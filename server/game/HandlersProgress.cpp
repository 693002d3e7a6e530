/*
 * Runs the requests that pay a player for progress or purchases: quests, boss fights, mail and
 * store orders. Each reward hangs on something that is used up when it pays: a completed quest is
 * replaced by the next, a standing boss is marked beaten, a mail is removed, an open order is
 * closed. A repeated request therefore finds nothing left to claim and is refused. Bosses and
 * purchases take two requests in order, a start or an order first and the clear or receipt after
 * it.
 */
#include <algorithm>

#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include "platform/crypto/Cipher.h"
#include "platform/log/Log.h"
#include "server/game/GameRules.h"
#include "server/game/GameService.h"
#include "server/game/Handlers.h"
#include "server/game/RequestContext.h"

namespace heroserver {

namespace {

constexpr int PLATFORM_CODE_AOS = 1;
constexpr std::size_t MAX_RECEIPT_BYTES = 64 * 1024;

void QuestStart(RequestContext& ctx) {
    Account::Quest& q = ctx.account->quest;
    // An id of zero or below counts as having no quest.
    if (q.questID <= 0) {
        ctx.Refuse("진행할 퀘스트가 없습니다.");
        return;
    }
    if (q.state != rules::QUEST_STATE_NOT_STARTED) {
        ctx.Refuse("이미 시작한 퀘스트입니다.");
        return;
    }
    q.state = rules::QUEST_STATE_PROGRESS;
    q.progress = 0;
    ctx.sections = SECTION_QUEST;
    ctx.resultMessage = "퀘스트를 시작합니다.";
}

void QuestReward(RequestContext& ctx) {
    Account::Quest& q = ctx.account->quest;
    // The row can be missing even for a positive id, when the rules do not hold that quest;
    // nothing is paid then.
    const RulesData::QuestRow* row = q.questID > 0 ? ctx.rules.Quest(q.questID) : nullptr;
    if (!row) {
        ctx.Refuse("진행할 퀘스트가 없습니다.");
        return;
    }
    if (q.state != rules::QUEST_STATE_COMPLETED) {
        ctx.Refuse("아직 완료하지 않은 퀘스트입니다.");
        return;
    }
    Account::Member& m = ctx.account->member;
    switch (row->rewardType) {
    case rules::REWARD_GOLD: m.gold += row->rewardAmount; break;
    case rules::REWARD_CASH: m.cash += row->rewardAmount; break;
    case rules::REWARD_AP: m.actionPoint += row->rewardAmount; break;
    case rules::REWARD_EQUIP: rules::GrantEquip(*ctx.account, ctx.rules, row->rewardReserveInt); break;
    case rules::REWARD_ITEM:
        // Unknown item ids are skipped, and an amount of 0 or less still gives one item.
        if (ctx.rules.Item(row->rewardReserveInt)) ctx.account->AddItem(row->rewardReserveInt, std::max(1, row->rewardAmount));
        break;
    default: break;
    }
    // The first quest is the last step of the tutorial.
    if (m.memberGrade == 1 && ctx.rules.FirstQuest() && ctx.rules.FirstQuest()->questID == row->questID) m.memberGrade = 2;
    const RulesData::QuestRow* next = ctx.rules.NextQuest(row->questID);
    // q refers to the account's own quest, so this overwrites the finished one and must come after
    // its state has been checked. The next quest waits in the not-started state until QuestStart;
    // after the last one an empty quest is left.
    q = next ? Account::Quest{next->questID, 0, rules::QUEST_STATE_NOT_STARTED} : Account::Quest{};
    ctx.sections = SECTION_MEMBER | SECTION_QUEST | SECTION_EQUIP | SECTION_ITEM;
    ctx.resultMessage = "퀘스트 보상을 받았습니다!";
}

// The current boss when it is the one named and still standing; nullptr after refusing.
Account::Boss* RequestedBoss(RequestContext& ctx) {
    std::int64_t level = 0;
    if (!ctx.Int("bossLevel", &level)) return nullptr;
    // The last entry of the list is the current boss; beaten ones stay before it. The empty check
    // must come first, as back() on an empty list is undefined.
    if (ctx.account->bosses.empty() || ctx.account->bosses.back().bossLevel != level) {
        ctx.Refuse("도전할 수 없는 보스입니다.");
        return nullptr;
    }
    Account::Boss& boss = ctx.account->bosses.back();
    // Beating the boss of the highest level adds no successor, so it stays last in the list and
    // further attempts on it end here.
    if (boss.state != 0) {
        ctx.Refuse("이미 보상을 받은 보스입니다.");
        return nullptr;
    }
    // The pointer goes into the bosses vector and holds only until an element is added.
    return &boss;
}

void BossStart(RequestContext& ctx) {
    Account::Boss* boss = RequestedBoss(ctx);
    if (!boss) return;
    ctx.account->member.bossStarted = boss->bossLevel;
    // Starting the same boss again moves this time forward, so the shortest fight time in
    // BossClear is counted from the latest start.
    ctx.account->member.bossStartedAt = ctx.now;
    ctx.sections = SECTION_MEMBER | SECTION_BOSS;
}

void BossClear(RequestContext& ctx, int multiplier) {
    Account::Boss* boss = RequestedBoss(ctx);
    if (!boss) return;
    Account::Member& m = ctx.account->member;
    // Zero stands for no open fight, so a clear needs a BossStart for this same level since the
    // last win.
    if (m.bossStarted != boss->bossLevel) {
        ctx.Refuse("보스 전투 기록이 없습니다.");
        return;
    }
    // The device decides the fight, but no fight ends before its ready phase and its win's
    // ending have played: a clear sooner than that was never fought. The start stays open.
    if (ctx.now - m.bossStartedAt < ctx.service.GetSettings().bossClearFloorMs) {
        hero::Log::Warn("server: boss clear for " + std::to_string(m.memberUID) + " came " +
                        std::to_string(ctx.now - m.bossStartedAt) + " ms after its start; refused");
        ctx.Refuse("전투가 아직 끝나지 않았습니다.");
        return;
    }
    const std::int64_t gold = boss->hp * multiplier;
    // The division drops the remainder: level 37 gives 3 + 10 = 13 cash, or 26 with a multiplier
    // of 2.
    const std::int64_t cash = static_cast<std::int64_t>(boss->bossLevel / 10 + 10) * multiplier;
    // Copied because adding the next boss below may move the vector's storage and leave boss
    // dangling; boss must not be used after that.
    const int level = boss->bossLevel;
    m.gold += gold;
    m.cash += cash;
    m.bossStarted = 0;
    boss->state = 1;
    if (level < ctx.rules.bossMaxLevel) {
        ctx.account->bosses.push_back({level + 1, ctx.rules.BossMonster(level + 1), ctx.rules.BossHp(level + 1), 0});
        m.bossLevel = level + 1;
    }
    ctx.extra["rewardGold"] = gold;
    ctx.extra["rewardCash"] = cash;
    ctx.extra["rewardItemID"] = -1;
    ctx.extra["rewardEquipID"] = -1;
    // Levels 1 to 4 give 1, 5 to 9 give 2, 10 to 14 give 3, and 15 upwards give 4. The number only
    // goes into the answer; no box is opened here.
    ctx.extra["boxType"] = std::min(4, 1 + level / 5);
    ctx.sections = SECTION_MEMBER | SECTION_BOSS;
    ctx.resultMessage = "보스를 처치했습니다!";
}

// A handler is a plain function taking just the context, so the multiplier is fixed by these two
// wrappers.
void BossClearSingle(RequestContext& ctx) { BossClear(ctx, 1); }
void BossClearDouble(RequestContext& ctx) { BossClear(ctx, 2); }

void MailList(RequestContext& ctx) { ctx.sections = SECTION_MAIL; }

// Gathers what opened boxes gave, for the answer alone; nothing here is credited to the account
// from it. Gold and cash add up, while the type and the item and equipment ids keep the last value
// seen.
struct MailTotals {
    rules::BoxReward box;
    bool hadBox = false;
};

// Credits one mail's gift; boxes open at once.
void CollectMail(RequestContext& ctx, const Account::Mail& mail, MailTotals& totals) {
    Account::Member& m = ctx.account->member;
    // A negative amount counts as zero, so a mail can never take gold, cash or action points away.
    const int amount = std::max(0, mail.amount);
    // The sign of the gift type is ignored: a type and its negative pay the same.
    switch (std::abs(mail.giftType)) {
    case rules::REWARD_GOLD: m.gold += amount; break;
    case rules::REWARD_CASH: m.cash += amount; break;
    case rules::REWARD_AP: m.actionPoint += amount; break;
    case rules::REWARD_EQUIP:
        // Grants the piece at least once, even for an amount of 0, and at most equipMaxLevel
        // times.
        for (int i = 0; i < std::max(1, std::min(amount, ctx.rules.equipMaxLevel)); ++i)
            rules::GrantEquip(*ctx.account, ctx.rules, mail.reserveInt);
        break;
    case rules::REWARD_BOX:
        // Between one and ten boxes: an amount of 0 opens one, an amount of 25 opens ten.
        for (int i = 0; i < std::max(1, std::min(amount, 10)); ++i) {
            // A positive reserveInt fixes the type for all the boxes; otherwise each box draws its
            // own.
            int type = mail.reserveInt > 0 ? mail.reserveInt : static_cast<int>(rules::RandomRange(ctx.rng, 1, 4));
            rules::BoxReward r = rules::OpenBox(*ctx.account, ctx.rules, ctx.rng, type, ctx.now);
            totals.box.boxType = r.boxType;
            totals.box.gold += r.gold;
            totals.box.cash += r.cash;
            // A box without an item does not wipe an earlier one: if the second of three gives
            // item 12 and the third none, 12 is reported.
            if (r.itemID > 0) totals.box.itemID = r.itemID;
            if (r.equipID > 0) totals.box.equipID = r.equipID;
            totals.hadBox = true;
        }
        break;
    default: break;
    }
}

void GetMail(RequestContext& ctx) {
    std::int64_t uid = 0;
    if (!ctx.Int("mailUID", &uid)) return;
    Account::Mail* mail = ctx.account->FindMail(uid);
    if (!mail) {
        ctx.Refuse("존재하지 않는 우편입니다.");
        return;
    }
    MailTotals totals;
    // The copy is needed because erasing the mail destroys the element that mail points to.
    Account::Mail taken = *mail;
    std::erase_if(ctx.account->mails, [uid](const Account::Mail& m) { return m.mailUID == uid; });
    CollectMail(ctx, taken, totals);
    if (totals.hadBox) {
        ctx.extra["rewardGold"] = totals.box.gold;
        ctx.extra["rewardCash"] = totals.box.cash;
        ctx.extra["rewardItemID"] = totals.box.itemID;
        ctx.extra["rewardEquipID"] = totals.box.equipID;
        ctx.extra["boxType"] = totals.box.boxType;
    }
    ctx.sections = SECTION_MEMBER | SECTION_MAIL | SECTION_EQUIP | SECTION_ITEM;
    ctx.resultMessage = "우편을 받았습니다.";
}

void GetMailAll(RequestContext& ctx) {
    if (ctx.account->mails.empty()) {
        ctx.Refuse("받을 우편이 없습니다.");
        return;
    }
    MailTotals totals;
    // Taking the list out and clearing it before any gift is paid means that mail added to the
    // account during the loop would neither disturb the iteration nor be wiped afterwards.
    std::vector<Account::Mail> mails = std::move(ctx.account->mails);
    ctx.account->mails.clear();
    // The totals are not put in the answer here, unlike in GetMail; the gains show through the
    // sections instead.
    for (const Account::Mail& mail : mails) CollectMail(ctx, mail, totals);
    ctx.sections = SECTION_MEMBER | SECTION_MAIL | SECTION_EQUIP | SECTION_ITEM;
    ctx.resultMessage = "모든 우편을 받았습니다.";
}

// Only records an order and returns its number; nothing is granted until BillingUse. Price and
// currency are optional, limited in length and stored as the client gave them, and play no part in
// what is granted.
void BillingCreate(RequestContext& ctx) {
    std::string itemKey;
    if (!ctx.Text("itemKey", &itemKey)) return;
    const std::string price = ctx.TextOr("price", "");
    const std::string currency = ctx.TextOr("currency", "");
    const RulesData::ShopRow* row = ctx.rules.Shop(itemKey);
    if (!row) {
        ctx.Refuse("존재하지 않는 상품입니다.");
        return;
    }
    if (price.size() > 64 || currency.size() > 16) {
        ctx.Refuse(msg::BAD_REQUEST);
        return;
    }
    std::optional<std::int64_t> orderNo =
        ctx.store.CreateOrder(ctx.account->member.memberUID, row->itemKey, price, currency, ctx.now);
    if (!orderNo) {
        ctx.Refuse(msg::SERVER_ERROR);
        return;
    }
    ctx.extra["orderNo"] = *orderNo;
}

std::string Sha256Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        // High half first, so byte 0xAF becomes "af" and the whole digest 64 lower-case
        // characters.
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

// Turns a signed receipt into a grant for an open order. The checks run from ownership through
// signature, order state and reuse to the product named, and nothing is written until all of them
// have passed.
void BillingUse(RequestContext& ctx) {
    std::int64_t platform = 0;
    if (!ctx.Int("platformCode", &platform)) return;
    if (platform != PLATFORM_CODE_AOS) {
        // An iOS receipt names no order and cannot be checked by the stand-in store.
        ctx.Refuse("지원하지 않는 결제 방식입니다.");
        return;
    }
    std::int64_t orderNo = 0;
    std::string signedData, signature;
    if (!ctx.Int("orderNo", &orderNo) || !ctx.Text("signedData", &signedData) || !ctx.Text("signature", &signature))
        return;
    std::optional<AccountStore::Order> order = ctx.store.FindOrder(orderNo);
    // Another player's order gets the same answer as one that does not exist.
    if (!order || order->memberUID != ctx.account->member.memberUID) {
        ctx.Refuse("존재하지 않는 주문입니다.");
        return;
    }
    // The signature covers the receipt text exactly as received, so it must be checked on that
    // text and not on a parsed and rewritten copy.
    const std::string expected =
        hero::Cipher::HmacSha256Base64(ctx.service.GetSettings().storeKey, signedData);
    if (signedData.empty() || signedData.size() > MAX_RECEIPT_BYTES || !hero::Cipher::SameText(expected, signature)) {
        hero::Log::Warn("billing: receipt for order " + std::to_string(orderNo) + " has no valid signature");
        ctx.Refuse("결제 정보를 확인할 수 없습니다.");
        return;
    }
    if (order->state != AccountStore::ORDER_OPEN) {
        ctx.Refuse("이미 처리된 주문입니다.");
        return;
    }
    // The receipt is remembered by the hash of its text, apart from the order, so one receipt
    // cannot pay for a second order that is still open.
    const std::string hash = Sha256Hex(signedData);
    if (ctx.store.ReceiptUsed(hash)) {
        ctx.Refuse("이미 처리된 결제입니다.");
        return;
    }
    const RulesData::ShopRow* row = ctx.rules.Shop(order->itemKey);
    const RulesData::Grant* grant = ctx.rules.StoreGrant(order->itemKey);
    if (!row || !grant) {
        ctx.Refuse("존재하지 않는 상품입니다.");
        return;
    }
    // A signed receipt pays only for the product it names: one naming another, or none, pays nothing.
    auto data = nlohmann::json::parse(signedData, nullptr, false);
    if (!data.is_object() || !data.contains("productId") || !data["productId"].is_string() ||
        data["productId"].get<std::string>() != row->aosBillCode) {
        hero::Log::Warn("billing: receipt for order " + std::to_string(orderNo) + " does not name its product");
        ctx.Refuse("주문한 상품과 결제 정보가 다릅니다.");
        return;
    }
    // Both records must succeed before the grant, so goods are never handed out while the order is
    // still open or the receipt unrecorded.
    if (!ctx.store.CloseOrder(orderNo, ctx.now) || !ctx.store.AddReceipt(hash, orderNo, ctx.account->member.memberUID, ctx.now)) {
        ctx.Refuse(msg::SERVER_ERROR);
        return;
    }
    rules::ApplyGrant(*ctx.account, ctx.store, ctx.rules, ctx.now, *grant, row->itemName + " 구매 보상입니다.");
    ctx.sections = SECTION_MEMBER | SECTION_ITEM | SECTION_MAIL;
    ctx.resultMessage = "구매가 완료되었습니다.";
}

} // namespace

// Only the mail list is read-only. BillingCreate leaves the account untouched but writes an order
// to the store, so it still needs the transaction.
void RegisterProgressHandlers(HandlerTable& t) {
    t["protocolMemberQuestStartU"] = {QuestStart, true};
    t["protocolMemberQuestRewardU"] = {QuestReward, true};
    t["protocolMemberBossStartU"] = {BossStart, true};
    t["protocolMemberBossClearU"] = {BossClearSingle, true};
    t["protocolMemberBossClearUMulti"] = {BossClearDouble, true};
    t["protocolMemberMailListR"] = {MailList, true, true};
    t["protocolMemberMailU"] = {GetMail, true};
    t["protocolMemberMailAllU"] = {GetMailAll, true};
    t["protocolMemberBillingC"] = {BillingCreate, true};
    t["protocolMemberBillingU"] = {BillingUse, true};
}

} // namespace heroserver
