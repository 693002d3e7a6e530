/*
 * Handles equipment and the shop: buying or levelling a piece, wearing it and taking it off, two
 * ways to upgrade, breaking a piece down, a paid refresh and a developer gem grant. The member's
 * slots hold the ids being worn, while the equips list holds the owned pieces with their levels.
 * Handlers finish their checks before they touch either, so the cost and the gain change together.
 * Charge is the shared payment step, and OwnedPiece the shared lookup for upgrades and breaking
 * down.
 */
#include <algorithm>

#include <nlohmann/json.hpp>

#include "server/game/GameRules.h"
#include "server/game/GameService.h"
#include "server/game/Handlers.h"
#include "server/game/RequestContext.h"

namespace heroserver {

namespace {

// Charges a price in gold or gems; false after refusing.
bool Charge(RequestContext& ctx, int priceType, std::int64_t price) {
    // A true result means the money is already gone and no caller gives it back, so this must come
    // after every other check.
    Account::Member& m = ctx.account->member;
    // A negative price would add to the balance when subtracted, so it counts as free.
    if (price < 0) price = 0;
    if (priceType == rules::PRICE_TYPE_GOLD) {
        if (m.gold < price) {
            ctx.Refuse(msg::NOT_ENOUGH_GOLD);
            return false;
        }
        m.gold -= price;
        return true;
    }
    if (priceType == rules::PRICE_TYPE_CASH) {
        if (m.cash < price) {
            ctx.Refuse(msg::NOT_ENOUGH_CASH);
            return false;
        }
        m.cash -= price;
        return true;
    }
    ctx.Refuse(msg::BAD_REQUEST);
    return false;
}

// Buys a new piece or one more level of an owned one. n is the level already reached, so a new
// piece pays the base price and an owned one the base plus n steps.
void BuyEquip(RequestContext& ctx) {
    std::int64_t equipID = 0, priceType = 0;
    if (!ctx.Int("equipID", &equipID) || !ctx.Int("priceType", &priceType)) return;
    // "addLevel" is always 1 on the wire; the server never takes a level count from the client.
    const bool discount = ctx.TextOr("isDiscountAD", "false") == "true";
    const RulesData::EquipRow* row = ctx.rules.Equip(static_cast<int>(equipID));
    // A piece is sold only when isShopAllow is 0, the reverse of what the name suggests.
    if (!row || row->isShopAllow != 0) {
        ctx.Refuse("구매할 수 없는 장비입니다.");
        return;
    }
    Account::Equip* owned = ctx.account->FindEquip(row->equipID);
    const int n = owned ? owned->level : 0;
    if (owned && owned->level >= ctx.rules.equipMaxLevel) {
        ctx.Refuse(msg::MAX_LEVEL);
        return;
    }
    // A piece has one price: gold when it has a gold price, gems otherwise.
    std::int64_t price = 0;
    float percent = 0;
    if (priceType == rules::PRICE_TYPE_GOLD && row->priceGold > 0) {
        // With a base of 1000, a step of 200 and level 3 this gives 1600. The step is widened
        // first so the product is worked out in 64 bits.
        price = row->priceGold + static_cast<std::int64_t>(row->addPriceGoldPerLevel) * n;
        percent = static_cast<float>(ctx.rules.ConfigInt(29));
    } else if (priceType == rules::PRICE_TYPE_CASH && row->priceGold == 0 && row->priceCash > 0) {
        price = row->priceCash + static_cast<std::int64_t>(row->addPriceCashPerLevel) * n;
        percent = ctx.rules.ConfigFloat(29);
    } else {
        ctx.Refuse("해당 재화로 구매할 수 없는 장비입니다.");
        return;
    }
    // A percent of 25 turns 1600 into 1200; fractions are cut off.
    if (discount) price = static_cast<std::int64_t>((100.0f - percent) / 100.0f * static_cast<float>(price));
    if (!Charge(ctx, static_cast<int>(priceType), price)) return;
    rules::GrantEquip(*ctx.account, ctx.rules, row->equipID);
    ctx.sections = SECTION_MEMBER | SECTION_EQUIP;
    // owned still tells whether the piece existed before the grant. It is only compared with null,
    // so it does not matter if the grant moved the list's elements.
    ctx.resultMessage = owned ? "장비 레벨이 올랐습니다!" : "장비를 구입했습니다!";
}

void EquipItem(RequestContext& ctx) {
    std::int64_t equipID = 0, equipType = 0;
    if (!ctx.Int("equipID", &equipID) || !ctx.Int("equipType", &equipType)) return;
    int* slot = ctx.account->EquipSlot(static_cast<int>(equipType));
    if (!slot) {
        ctx.Refuse("장착할 수 없는 부위입니다.");
        return;
    }
    // Skin and suit slots take one of the sixteen colours (negative ids) or an owned piece.
    bool colour = equipType <= 3 && equipID >= -16 && equipID <= -1;
    // A colour needs no ownership and is stored as it is; any other id, 0 included, must name an
    // owned piece.
    if (!colour) {
        const RulesData::EquipRow* row = ctx.rules.Equip(static_cast<int>(equipID));
        if (!row || !ctx.account->FindEquip(row->equipID)) {
            ctx.Refuse(msg::NOT_OWNED);
            return;
        }
        // The client names the slot, so the rules' own type decides whether the piece belongs
        // there.
        if (row->equipType != equipType) {
            ctx.Refuse("장착할 수 없는 부위입니다.");
            return;
        }
    }
    *slot = static_cast<int>(equipID);
    ctx.sections = SECTION_MEMBER | SECTION_EQUIP;
}

void UnEquipItem(RequestContext& ctx) {
    std::int64_t equipType = 0;
    if (!ctx.Int("equipType", &equipType)) return;
    int* slot = ctx.account->EquipSlot(static_cast<int>(equipType));
    if (!slot) {
        ctx.Refuse("장착할 수 없는 부위입니다.");
        return;
    }
    // Zero or below is an empty slot or a plain colour, so there is nothing to take off.
    if (*slot <= 0) {
        ctx.Refuse("장착한 장비가 없습니다.");
        return;
    }
    // A skin or suit piece taken off leaves the first colour.
    *slot = equipType <= 3 ? -1 : 0;
    ctx.sections = SECTION_MEMBER | SECTION_EQUIP;
}

// Returns the owned piece and hands its rules row back through row. On null the refusal is already
// made and the caller just returns; otherwise *row is set too, so callers use it unchecked.
Account::Equip* OwnedPiece(RequestContext& ctx, std::int64_t equipID, const RulesData::EquipRow** row) {
    *row = ctx.rules.Equip(static_cast<int>(equipID));
    Account::Equip* owned = *row ? ctx.account->FindEquip((*row)->equipID) : nullptr;
    if (!owned) ctx.Refuse(msg::NOT_OWNED);
    return owned;
}

void UpgradeByTicket(RequestContext& ctx) {
    std::int64_t equipID = 0, itemID = 0, amount = 0;
    if (!ctx.Int("equipID", &equipID) || !ctx.Int("itemID", &itemID) || !ctx.Int("amount", &amount)) return;
    const RulesData::EquipRow* row = nullptr;
    Account::Equip* owned = OwnedPiece(ctx, equipID, &row);
    if (!owned) return;
    const RulesData::ItemRow* ticket = ctx.rules.Item(static_cast<int>(itemID));
    if (!ticket || ticket->itemType != 1 || ticket->itemLong <= 0) {
        ctx.Refuse("강화에 사용할 수 없는 아이템입니다.");
        return;
    }
    // itemInt 0 fits any kind of equipment; another value must match the piece's type.
    if (ticket->itemInt != 0 && ticket->itemInt != row->equipType) {
        ctx.Refuse("이 장비에는 사용할 수 없는 강화권입니다.");
        return;
    }
    // Without this a negative amount would pass the stack check, lower the level and add tickets.
    if (amount < 1) {
        ctx.Refuse(msg::BAD_REQUEST);
        return;
    }
    Account::Item* stack = ctx.account->FindItem(ticket->itemID);
    if (!stack || stack->amount < amount) {
        ctx.Refuse("강화권이 부족합니다.");
        return;
    }
    if (owned->level >= ctx.rules.equipMaxLevel) {
        ctx.Refuse(msg::MAX_LEVEL);
        return;
    }
    // Three tickets of 5 levels add 15. From level 90 with a maximum of 100 the whole request is
    // refused; tickets are not used in part.
    std::int64_t levels = amount * ticket->itemLong;
    if (owned->level + levels > ctx.rules.equipMaxLevel) {
        ctx.Refuse("최대 레벨을 넘을 수 없습니다.");
        return;
    }
    owned->level += static_cast<int>(levels);
    ctx.account->AddItem(ticket->itemID, -static_cast<int>(amount));
    ctx.sections = SECTION_MEMBER | SECTION_EQUIP | SECTION_ITEM;
    ctx.resultMessage = "강화 성공!";
}

void UpgradeByPoint(RequestContext& ctx) {
    std::int64_t equipID = 0, amountLevel = 0;
    if (!ctx.Int("equipID", &equipID) || !ctx.Int("amountLevel", &amountLevel)) return;
    const RulesData::EquipRow* row = nullptr;
    Account::Equip* owned = OwnedPiece(ctx, equipID, &row);
    if (!owned) return;
    if (amountLevel < 1) {
        ctx.Refuse(msg::BAD_REQUEST);
        return;
    }
    if (owned->level >= ctx.rules.equipMaxLevel) {
        ctx.Refuse(msg::MAX_LEVEL);
        return;
    }
    if (owned->level + amountLevel > ctx.rules.equipMaxLevel) {
        ctx.Refuse("최대 레벨을 넘을 수 없습니다.");
        return;
    }
    // Each step from level L costs what the upgrade popup shows for L.
    std::int64_t cost = 0;
    // Going from 3 up by 2 adds the costs for levels 3 and 4, not 5.
    for (int l = owned->level; l < owned->level + amountLevel; ++l)
        cost += ctx.rules.UpgradeActionPoint(row->equipGrade, l);
    if (ctx.account->member.actionPoint < cost) {
        ctx.Refuse(msg::NOT_ENOUGH_AP);
        return;
    }
    ctx.account->member.actionPoint -= static_cast<int>(cost);
    owned->level += static_cast<int>(amountLevel);
    ctx.sections = SECTION_MEMBER | SECTION_EQUIP;
    ctx.resultMessage = "강화 성공!";
}

// Breaks a piece down: the player pays gold and receives action points, so price is a charge and
// not the proceeds.
void SellEquip(RequestContext& ctx) {
    std::int64_t equipID = 0;
    if (!ctx.Int("equipID", &equipID)) return;
    const RulesData::EquipRow* row = nullptr;
    Account::Equip* owned = OwnedPiece(ctx, equipID, &row);
    if (!owned) return;
    int* slot = ctx.account->EquipSlot(row->equipType);
    // A worn piece is kept, or its slot would name an id no longer in the list.
    if (slot && *slot == row->equipID) {
        ctx.Refuse("장착 중인 장비는 분해할 수 없습니다.");
        return;
    }
    const std::int64_t price = ctx.rules.EquipSellPrice(row->equipGrade, owned->level);
    if (ctx.account->member.gold < price) {
        ctx.Refuse(msg::NOT_ENOUGH_GOLD);
        return;
    }
    int amount = ctx.rules.EquipSellAmount(row->equipGrade, owned->level);
    if (const RulesData::UpgradeRow* up = ctx.rules.Upgrade(2))
        amount += static_cast<int>(up->ValueAt(ctx.account->UpgradeLevel(2) - 1));
    ctx.account->member.gold -= price;
    ctx.account->member.actionPoint += amount;
    // Comes after price and amount are worked out, because owned points into this list and must
    // not be used once its element is erased.
    std::erase_if(ctx.account->equips, [id = row->equipID](const Account::Equip& e) { return e.equipID == id; });
    ctx.sections = SECTION_MEMBER | SECTION_EQUIP;
    if (rules::AddQuestProgress(*ctx.account, ctx.rules, rules::QUEST_TYPE_GET_EQUIP_D, 1)) ctx.sections |= SECTION_QUEST;
    ctx.resultMessage = "장비를 분해하고 " + std::to_string(amount) + " 강화석을 획득하였습니다.";
}

void ShopRefresh(RequestContext& ctx) {
    if (!Charge(ctx, rules::PRICE_TYPE_CASH, ctx.rules.ConfigInt(2))) return;
    ctx.sections = SECTION_MEMBER | SECTION_EQUIP;
    ctx.resultMessage = "상점 목록이 갱신되었습니다.";
}

void ShopBuyTemp(RequestContext& ctx) {
    std::int64_t count = 0;
    if (!ctx.Int("cashCount", &count)) return;
    // A developer shortcut that hands out gems; off unless the server was started for it.
    if (!ctx.service.GetSettings().devRequests) {
        ctx.Refuse("사용할 수 없는 기능입니다.");
        return;
    }
    // The lower bound keeps a negative count from taking gems away.
    if (count < 1 || count > 100000) {
        ctx.Refuse(msg::BAD_REQUEST);
        return;
    }
    ctx.account->member.cash += count;
    ctx.sections = SECTION_MEMBER;
    ctx.resultMessage = "보석이 지급되었습니다.";
}

} // namespace

// These entries leave readOnly at false, so they run in a transaction under the exclusive lock.
void RegisterEquipHandlers(HandlerTable& t) {
    t["protocolMemberDataEquipBuyU"] = {BuyEquip, true};
    t["protocolMemberDataEquipU"] = {EquipItem, true};
    t["protocolMemberDataUnEquipU"] = {UnEquipItem, true};
    t["protocolMemberDataUpgradeEquipUTicket"] = {UpgradeByTicket, true};
    t["protocolMemberDataUpgradeEquipUActionPoint"] = {UpgradeByPoint, true};
    t["protocolMemberDataEquipD"] = {SellEquip, true};
    t["protocolShopRefresh"] = {ShopRefresh, true};
    t["protocolShopBuyUTemp"] = {ShopBuyTemp, true};
}

} // namespace heroserver
