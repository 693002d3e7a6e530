#pragma once
#include "kit/ScreenRequest.h"

namespace hero {

// How the hub handles each request it sends: whether the wait popup shows, and what the player
// sees on a refusal (the server's message) and on a failure ("다시 시도해주세요.", or the failure
// text itself when it is Korean player text; a transport's words never). Every hub panel sends through a ScreenRequest with the row of its request, so
// the whole hub answers alike. Rows whose handling the kit has no word for say so beside them.
struct HubRequests {
    using O = ScreenRequest::Options;
    using W = ScreenRequest::Wait;
    using H = ScreenRequest::Handling;

    static constexpr O MailList{W::Popup, H::Standard, H::Retry};
    static constexpr O GetMail{W::Popup, H::Standard, H::Raw};
    static constexpr O RankList{W::Popup, H::Standard, H::Retry};
    static constexpr O BossStart{W::Popup, H::Standard, H::Retry};
    static constexpr O QuestStartEnd{W::Popup, H::Standard, H::Retry};
    static constexpr O ActiveCoupon{W::Popup, H::Standard, H::Retry};
    // From the rating popup the coupon has no handling at all: send without a ScreenRequest.
    static constexpr O SlotOpen{W::BlockPress, H::Standard, H::Retry};
    static constexpr O SlotOpenStart{W::Popup, H::Standard, H::Retry};
    static constexpr O SlotOpenCashOrAD{W::Popup, H::Standard, H::Retry};
    // Equip / unequip: no wait popup; a refusal shows the code, " : " and the message
    // (Report::Caller, built by the panel); a failure shows "다시 시도해주세요." so the tap does
    // not look ignored.
    static constexpr O EquipItem{W::BlockPress, H::Standard, H::Retry, ScreenRequest::Report::Caller};
    static constexpr O SellEquip{W::Popup, H::Standard, H::Retry};
    // Training resumes whatever the answer; the panel reports a refusal itself.
    static constexpr O TrainingFinish{W::BlockPress, H::Standard, H::Retry, ScreenRequest::Report::Caller};
    static constexpr O TrainingHealthReset{W::Popup, H::Standard, H::Retry};
    // The paid refresh reports through the shop's own message (Report::Caller).
    static constexpr O ShopRefresh{W::BlockPress, H::Standard, H::Retry, ScreenRequest::Report::Caller};
    // The wait popup only for a purchase with the video discount; BuyEquipPlain otherwise.
    static constexpr O BuyEquipDiscount{W::Popup, H::Standard, H::Retry};
    static constexpr O BuyEquipPlain{W::BlockPress, H::Standard, H::Retry};
    static constexpr O SpinByVideo{W::Popup, H::Standard, H::Retry};
    static constexpr O SpinByGems{W::Popup, H::Standard, H::Raw};
    static constexpr O BuffSlotUnlock{W::Popup, H::Standard, H::Raw};
    static constexpr O Upgrade{W::BlockPress, H::Standard, H::Raw};
    static constexpr O ADFreeProduct{W::Popup, H::Standard, H::Raw};
};

} // namespace hero
