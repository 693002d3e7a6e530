/*
 * Handles the requests that open box slots, unlock and spin buffs, claim timed free goods and buy
 * upgrades, working on the account held by the request context. A handler checks the request and
 * the account's state first and returns at the first refusal; after that it changes the account
 * and names the sections and message for the answer. Box slots move from holding a box to opening
 * in SlotOpenStart, and the three other slot handlers end in OpenSlot, which blanks the slot. The
 * account pointer must be set before a handler runs, since it is used without a null check.
 */
#include <algorithm>

#include <nlohmann/json.hpp>

#include "server/game/GameRules.h"
#include "server/game/GameService.h"
#include "server/game/Handlers.h"
#include "server/game/RequestContext.h"

namespace heroserver {

namespace {

constexpr const char* NO_BOX_IN_SLOT = "상자가 없는 슬롯입니다.";

// Returns null only after a refusal has been recorded, by Int or here, so callers just return.
Account::Slot* RequestedSlot(RequestContext& ctx) {
    std::int64_t slotNo = 0;
    if (!ctx.Int("slotNo", &slotNo)) return nullptr;
    // The range test comes before the cast because a 64-bit number could otherwise wrap onto a
    // real slot: 4294967297 would become 1.
    Account::Slot* slot = slotNo >= INT32_MIN && slotNo <= INT32_MAX ? ctx.account->FindSlot(static_cast<int>(slotNo)) : nullptr;
    if (!slot) ctx.Refuse("존재하지 않는 슬롯입니다.");
    return slot;
}

// Opens the box of a slot, empties the slot and puts the reward into the answer.
void OpenSlot(RequestContext& ctx, Account::Slot& slot) {
    // The box must be opened before the slot is cleared, because the reward depends on
    // slot.boxType. For the same reason the answer below takes the box type from the reward, as
    // the slot's own is 0 by then.
    rules::BoxReward reward = rules::OpenBox(*ctx.account, ctx.rules, ctx.rng, slot.boxType, ctx.now);
    slot.slotState = rules::BOX_SLOT_STATE_BLANK;
    slot.boxType = 0;
    slot.openableTime = 0;
    ctx.extra["rewardGold"] = reward.gold;
    ctx.extra["rewardCash"] = reward.cash;
    ctx.extra["rewardItemID"] = reward.itemID;
    ctx.extra["rewardEquipID"] = reward.equipID;
    ctx.extra["boxType"] = reward.boxType;
    ctx.sections = SECTION_MEMBER | SECTION_SLOT | SECTION_EQUIP | SECTION_ITEM;
    ctx.resultMessage = "상자를 열었습니다!";
}

void SlotOpenStart(RequestContext& ctx) {
    Account::Slot* slot = RequestedSlot(ctx);
    if (!slot) return;
    if (slot->slotState != rules::BOX_SLOT_STATE_BOX) {
        ctx.Refuse("열기를 시작할 수 없는 슬롯입니다.");
        return;
    }
    // One box may be opening at a time across the whole account. The requested slot cannot match
    // here, as it was just found to be in the BOX state.
    for (const Account::Slot& s : ctx.account->slots)
        if (s.slotState == rules::BOX_SLOT_STATE_OPENNING) {
            ctx.Refuse("이미 열고 있는 상자가 있습니다.");
            return;
        }
    const RulesData::BoxRow* box = ctx.rules.Box(slot->boxType);
    slot->slotState = rules::BOX_SLOT_STATE_OPENNING;
    // A box type without a rules row gets no waiting time, so its openable time is the current
    // time.
    slot->openableTime = ctx.now + (box ? box->openTime : 0);
    ctx.sections = SECTION_SLOT;
    ctx.resultMessage = "상자 열기를 시작했습니다.";
}

void SlotOpen(RequestContext& ctx) {
    Account::Slot* slot = RequestedSlot(ctx);
    if (!slot) return;
    // A collected slot is blank: a repeated or replayed collect pays nothing.
    if (slot->slotState == rules::BOX_SLOT_STATE_BLANK) {
        ctx.Refuse(NO_BOX_IN_SLOT);
        return;
    }
    // Normalize has already turned a finished timer into "ready".
    if (slot->slotState != rules::BOX_SLOT_STATE_READY_OPEN) {
        ctx.Refuse("아직 열 수 없는 상자입니다.");
        return;
    }
    OpenSlot(ctx, *slot);
}

void SlotOpenCash(RequestContext& ctx) {
    Account::Slot* slot = RequestedSlot(ctx);
    if (!slot) return;
    // A box whose timer has run out is opened without charge, so this test has to come before the
    // pricing.
    if (slot->slotState == rules::BOX_SLOT_STATE_READY_OPEN) {
        OpenSlot(ctx, *slot);
        return;
    }
    if (slot->slotState == rules::BOX_SLOT_STATE_BLANK) {
        ctx.Refuse(NO_BOX_IN_SLOT);
        return;
    }
    if (slot->slotState != rules::BOX_SLOT_STATE_OPENNING) {
        ctx.Refuse("즉시 열 수 없는 상자입니다.");
        return;
    }
    // Gems per started step of the remaining time, at least one step, as the box popup shows.
    const int stepMs = ctx.rules.ConfigInt(4);
    const std::int64_t perStep = static_cast<std::int64_t>(ctx.rules.ConfigFloat(4));
    std::int64_t left = std::max<std::int64_t>(0, slot->openableTime - ctx.now);
    // The division drops the fraction: with a step of 60000 and 150000 left, 2.5 becomes 2 steps.
    // With 30000 left it gives 0, which the next line raises to 1. A step of zero or less counts
    // as a single step and avoids dividing by zero.
    std::int64_t steps = stepMs > 0 ? static_cast<std::int64_t>(static_cast<float>(left) / static_cast<float>(stepMs)) : 1;
    std::int64_t price = std::max<std::int64_t>(1, steps) * perStep;
    if (ctx.account->member.cash < price) {
        ctx.Refuse(msg::NOT_ENOUGH_CASH);
        return;
    }
    ctx.account->member.cash -= price;
    OpenSlot(ctx, *slot);
}

void SlotOpenAD(RequestContext& ctx) {
    Account::Slot* slot = RequestedSlot(ctx);
    if (!slot) return;
    if (slot->slotState == rules::BOX_SLOT_STATE_BLANK) {
        ctx.Refuse(NO_BOX_IN_SLOT);
        return;
    }
    // A fully ready box is accepted here too, not just one waiting for a video.
    if (slot->slotState != rules::BOX_SLOT_STATE_READY_OPEN_AD && slot->slotState != rules::BOX_SLOT_STATE_READY_OPEN) {
        ctx.Refuse("광고로 열 수 없는 상자입니다.");
        return;
    }
    OpenSlot(ctx, *slot);
}

// Follows the same contract as RequestedSlot: null means the refusal is already in the context.
Account::Buff* RequestedBuff(RequestContext& ctx) {
    std::int64_t no = 0;
    if (!ctx.Int("buffSlotNo", &no)) return nullptr;
    Account::Buff* buff = no >= INT32_MIN && no <= INT32_MAX ? ctx.account->FindBuff(static_cast<int>(no)) : nullptr;
    if (!buff) ctx.Refuse("존재하지 않는 슬롯입니다.");
    return buff;
}

// Gems for a spin, or nothing after a video; false after refusing.
bool PaySpin(RequestContext& ctx) {
    std::int64_t priceType = 0;
    if (!ctx.Int("priceType", &priceType)) return false;
    if (priceType == rules::PRICE_TYPE_AD) return true;
    if (priceType != rules::PRICE_TYPE_CASH) {
        ctx.Refuse(msg::BAD_REQUEST);
        return false;
    }
    const std::int64_t price = ctx.rules.ConfigInt(6);
    if (ctx.account->member.cash < price) {
        ctx.Refuse(msg::NOT_ENOUGH_CASH);
        return false;
    }
    ctx.account->member.cash -= price;
    return true;
}

void BuffSlotUnlock(RequestContext& ctx) {
    Account::Buff* buff = RequestedBuff(ctx);
    if (!buff) return;
    // State 0 means unlocked; any other value counts as locked, here and in BuffSlotSpin.
    if (buff->buffSlotState == 0) {
        ctx.Refuse("이미 열려있는 슬롯입니다.");
        return;
    }
    // The shop shows price id 7 for the second slot and id 8 for the third.
    std::size_t index = static_cast<std::size_t>(buff - ctx.account->buffs.data());
    // The price follows the buff's position in the account's list, not the number the client sent.
    // Positions other than 1 and 2 cost 0.
    const std::int64_t price = index == 1 ? ctx.rules.ConfigInt(7) : index == 2 ? ctx.rules.ConfigInt(8) : 0;
    if (ctx.account->member.cash < price) {
        ctx.Refuse(msg::NOT_ENOUGH_CASH);
        return;
    }
    ctx.account->member.cash -= price;
    buff->buffSlotState = 0;
    ctx.sections = SECTION_MEMBER | SECTION_BUFF;
    ctx.resultMessage = "버프 슬롯이 열렸습니다!";
}

void BuffSlotSpin(RequestContext& ctx) {
    Account::Buff* buff = RequestedBuff(ctx);
    if (!buff) return;
    if (buff->buffSlotState != 0) {
        ctx.Refuse("잠겨있는 슬롯입니다.");
        return;
    }
    // Payment comes after the lock check, so a spin on a locked slot takes no gems.
    if (!PaySpin(ctx)) return;
    std::int64_t duration = ctx.rules.ConfigInt(5);
    if (const RulesData::UpgradeRow* up = ctx.rules.Upgrade(3))
        duration += static_cast<std::int64_t>(up->ValueAt(ctx.account->UpgradeLevel(3) - 1));
    // A spin replaces whatever buff is running. The end time counts from now and is not added to
    // the old one: at 1000 with a duration of 500 it becomes 1500, even if the earlier buff had
    // longer to go.
    buff->buffType = static_cast<int>(rules::RandomRange(ctx.rng, 1, 8));
    buff->buffEndTime = ctx.now + duration;
    ctx.sections = SECTION_MEMBER | SECTION_BUFF;
    // The quest section is added only when the call reports true, and must follow the plain
    // assignment above, which would erase it.
    if (rules::AddQuestProgress(*ctx.account, ctx.rules, rules::QUEST_TYPE_GET_BUFF, 1)) ctx.sections |= SECTION_QUEST;
    ctx.resultMessage = "버프를 획득했습니다!";
}

// Unlike BuffSlotSpin, this needs no slot lookup or lock check, since the fire buff is stored on
// the member itself. It advances the same quest type.
void FireSlotSpin(RequestContext& ctx) {
    if (!PaySpin(ctx)) return;
    Account::Member& m = ctx.account->member;
    m.fireType = static_cast<int>(rules::RandomRange(ctx.rng, 1, 4));
    m.fireEndTime = ctx.now + ctx.rules.ConfigInt(21);
    ctx.sections = SECTION_MEMBER;
    if (rules::AddQuestProgress(*ctx.account, ctx.rules, rules::QUEST_TYPE_GET_BUFF, 1)) ctx.sections |= SECTION_QUEST;
    ctx.resultMessage = "파이어 버프를 획득했습니다!";
}

void ADFreeProduct(RequestContext& ctx) {
    std::int64_t type = 0;
    if (!ctx.Int("freeType", &type)) return;
    Account::Member& m = ctx.account->member;
    // The config id also serves as the selector below: 31 pays cash and 32 pays action points,
    // each with its own claim time.
    const int configID = type == rules::PRICE_TYPE_CASH ? 31 : type == rules::PRICE_TYPE_PT ? 32 : 0;
    if (configID == 0) {
        ctx.Refuse(msg::BAD_REQUEST);
        return;
    }
    // A reference, so storing the new claim time through it updates the member.
    std::int64_t& last = configID == 31 ? m.reserveTime1 : m.reserveTime2;
    const std::int64_t wait = static_cast<std::int64_t>(ctx.rules.ConfigFloat(configID));
    // A stored time of 0 means no earlier claim and passes at once. With a last claim at 1000 and
    // a wait of 500, 1499 is refused and 1500 is accepted. The wait is the config row's float
    // value, the amount its integer value.
    if (last > 0 && last + wait > ctx.now) {
        ctx.Refuse("아직 받을 수 없습니다. 잠시 후 다시 시도해주세요.");
        return;
    }
    last = ctx.now;
    const int amount = ctx.rules.ConfigInt(configID);
    if (configID == 31) {
        m.cash += amount;
        ctx.resultMessage = "보석 " + std::to_string(amount) + "개를 받았습니다!";
    } else {
        m.actionPoint += amount;
        ctx.resultMessage = "강화석 " + std::to_string(amount) + "개를 받았습니다!";
    }
    ctx.sections = SECTION_MEMBER;
}

void BuyUpgrade(RequestContext& ctx) {
    std::int64_t id = 0;
    if (!ctx.Int("upgradeID", &id)) return;
    const RulesData::UpgradeRow* row = id >= INT32_MIN && id <= INT32_MAX ? ctx.rules.Upgrade(static_cast<int>(id)) : nullptr;
    if (!row) {
        ctx.Refuse("존재하지 않는 업그레이드입니다.");
        return;
    }
    Account::Upgrade* up = ctx.account->FindUpgrade(row->upgradeID);
    if (!up) {
        // An upgrade the account lacks starts as a level 0 entry. The pointer is taken after the
        // push, which may move the list's elements.
        ctx.account->upgrades.push_back({row->upgradeID, 0});
        up = &ctx.account->upgrades.back();
    }
    if (up->level >= ctx.rules.upgradeMaxLevel) {
        ctx.Refuse(msg::MAX_LEVEL);
        return;
    }
    // The cost is looked up by the level before the purchase, so going from 3 to 4 costs
    // CostAt(3).
    const std::int64_t price = row->CostAt(up->level);
    if (ctx.account->member.cash < price) {
        ctx.Refuse(msg::NOT_ENOUGH_CASH);
        return;
    }
    ctx.account->member.cash -= price;
    up->level += 1;
    ctx.sections = SECTION_MEMBER | SECTION_UPGRADE;
    ctx.resultMessage = "업그레이드 완료!";
}

} // namespace

// The handlers above are local to this file, so this table is how requests reach them. The keys
// must match the protocol names clients send.
void RegisterSlotHandlers(HandlerTable& t) {
    t["protocolMemberSlotOpenStartU"] = {SlotOpenStart, true};
    t["protocolMemberSlotOpenU"] = {SlotOpen, true};
    t["protocolMemberSlotOpenCashU"] = {SlotOpenCash, true};
    t["protocolMemberSlotOpenADU"] = {SlotOpenAD, true};
    t["protocolMemberBuffSlotOpenU"] = {BuffSlotUnlock, true};
    t["protocolMemberBuffSlotSpinU"] = {BuffSlotSpin, true};
    t["protocolMemberFireSlotSpinU"] = {FireSlotSpin, true};
    t["protocolADFree"] = {ADFreeProduct, true};
    t["protocolMemberUpgradeU"] = {BuyUpgrade, true};
}

} // namespace heroserver
