/*
 * Shows the player's mails in a few recycled rows and collects their gifts. OnHubCreate gives the
 * rows and a fill callback to the recycled list, SetGiftUIInfo sizes the scroll area for the
 * current mails and refills the rows, and OnHubFrame keeps them in step with scrolling. Each row
 * stores the index of its mail in its UINode, which the row buttons read back. Since indexes shift
 * when the list changes, GetMailGift turns the index into the mail's own id before sending. The
 * answer refreshes the list and then leads to a message or to the box reward.
 */
#include "hub/GiftPanel.h"

#include "kit/NumberFormat.h"

#include <cstdlib>

#include "hub/BoxRewardManager.h"
#include "hub/GuideManager.h"
#include "hub/HubRequests.h"
#include "hub/HubWidgets.h"
#include "hub/MainScene.h"
#include "kit/PopupManager.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/BehaviourRef.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/UINode.h"
#include "platform/log/Log.h"
#include "protocol/NetworkManager.h"
#include "services/SoundManager.h"
#include "state/MailList.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"

namespace hero {

void GiftPanel::OnHubCreate() {
    Rows.Content = GiftListRoot;
    Rows.RowHeight = ROW_HEIGHT;
    Rows.Rows = GiftNodes;
    Rows.OnFill = [this](Node* row, int, int index) {
        const MailList& list = MailList::Instance();
        // Stamped before the range test, so a reused row never keeps the index of the mail it
        // showed earlier.
        if (auto* id = row->GetComponent<UINode>())
            id->ID = index;
        if (index < 0 || index >= static_cast<int>(list.Mails.size())) {
            row->SetActive(false);
            return;
        }
        SetGiftNodeInfo(row, list, index);
    };
    for (Node* row : GiftNodes)
        row->SetActive(false);
}

void GiftPanel::OnHubFrame(float) {
    if (Rows.Step())
        GiftCurrentScrollIdx = Rows.CurrentIndex();
}

void GiftPanel::SetGiftUIInfo() {
    const int count = static_cast<int>(MailList::Instance().Mails.size());
    GiftCurrentScrollIdx = 0;
    // Twelve mails give a content height of 12 * 120 = 1440.
    GiftList.SetContent(ROW_HEIGHT * static_cast<float>(count), 0.f);
    if (GiftLabelEmpty) {
        // The text is set every time because SetGiftListFailed writes its own message into the
        // same label.
        GiftLabelEmpty->SetText(TEXT_EMPTY);
        GiftLabelEmpty->node->SetActive(count == 0);
    }
    SetGiftListScrollNodes();
}

void GiftPanel::SetGiftListFailed() {
    // Rows of an older list under the message would read as the answer.
    GiftList.SetContent(0.f, 0.f);
    Rows.Reset(0);
    if (!GiftLabelEmpty)
        return;
    GiftLabelEmpty->SetText(TEXT_LIST_FAILED);
    GiftLabelEmpty->node->SetActive(true);
}

void GiftPanel::SetGiftListScrollNodes() {
    Rows.Reset(static_cast<int>(MailList::Instance().Mails.size()));
    GiftCurrentScrollIdx = Rows.CurrentIndex();
}

// A negative type marks a gift collected by watching an ad, and abs gives both kinds the same
// title. False is returned only for equipment whose id is not in the table, and `title` is then
// left as it was. An unknown type still returns true, with an empty title.
bool GiftPanel::DescribeGift(int giftType, int amount, int reserveInt, std::string* title) {
    const std::string n = NumberFormat::Currency(amount);
    switch (std::abs(giftType)) {
    case ConfigDB::ITEM_TYPE_GOLD: *title = TEXT_GOLD + n; return true;
    case ConfigDB::ITEM_TYPE_CASH: *title = TEXT_CASH + n; return true;
    case ConfigDB::ITEM_TYPE_EQUIP: {
        const EquipDB& equips = EquipDB::Instance();
        if (!equips.Equips.Contains(reserveInt))
            return false;
        *title = equips.GetEquip(reserveInt).equipName + " x" + n;
        return true;
    }
    // For a box, a reserveInt of 0 means a random one; any other value names it as a plain box.
    case ConfigDB::ITEM_TYPE_BOX: *title = (reserveInt != 0 ? TEXT_BOX : TEXT_RANDOM_BOX) + n; return true;
    default: *title = ""; return true;
    }
}

void GiftPanel::SetGiftNodeInfo(Node* _base, const MailList& list, int index) {
    const MailList::MailMember& mail = list.Mails[index];
    _base->SetActive(true);
    Node* icon = _base->Find("IconArea/Icon");
    Label* title = hubwidgets::LabelAt(_base, "LabelTitle");
    Node* receive = _base->Find("BtnReceive");
    Node* ad = _base->Find("BtnAD");
    std::string text;
    if (DescribeGift(mail.giftType, mail.amount, mail.reserveInt, &text)) {
        if (icon) {
            icon->SetActive(true);
            if (Image* img = icon->GetComponent<Image>())
                HubSetSprite(img, ConfigDB::Instance().GetProductImg(std::abs(mail.giftType), mail.reserveInt));
        }
        if (title)
            title->SetText(text, TextMode::AsTyped);
        // The two buttons share one place in the row, so the sign of the type must show exactly
        // one of them.
        if (receive)
            receive->SetActive(mail.giftType >= 0);
        if (ad)
            ad->SetActive(mail.giftType < 0);
    } else {
        // Still collectable: the sender and the message say what it is.
        if (icon)
            icon->SetActive(false);
        if (title)
            title->SetText(mail.sendNickname, TextMode::AsTyped);
        if (receive)
            receive->SetActive(true);
        if (ad)
            ad->SetActive(false);
    }
    if (Label* date = hubwidgets::LabelAt(_base, "LabelDate"))
        date->SetText("");
    if (Label* message = hubwidgets::LabelAt(_base, "LabelMessage"))
        message->SetText(mail.message, TextMode::AsTyped);
}

void GiftPanel::OnRowReceive(Node* row) {
    auto* id = row->GetComponent<UINode>();
    // Only the lower bound is tested here; GetMailGift checks the upper one before it reads the
    // list.
    if (!id || id->ID < 0)
        return;
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    GetMailGift(id->ID);
}

void GiftPanel::OnRowAD(Node* row) {
    auto* id = row->GetComponent<UINode>();
    const MailList& list = MailList::Instance();
    // The full range is tested because the mail is read right below, and the list may have shrunk
    // since the row was filled.
    if (!id || id->ID < 0 || id->ID >= static_cast<int>(list.Mails.size()))
        return;
    const MailList::MailMember& mail = list.Mails[id->ID];
    if (mail.giftType >= 0)
        return;
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    // The list may change while the video plays: collect the mail by its id, not its place.
    const int64_t uid = mail.mailUID;
    kit::WatchVideoThen(
        this,
        [this, uid] {
            const auto& mails = MailList::Instance().Mails;
            // If one mail above it has gone meanwhile, a mail tapped at index 3 is now found at 2.
            // If the mail itself has gone, nothing is sent.
            for (int i = 0; i < static_cast<int>(mails.size()); ++i)
                if (mails[i].mailUID == uid) {
                    GetMailGift(i);
                    return;
                }
        },
        kit::VideoWait::None);
}

void GiftPanel::GetMailGift(int _idx) {
    const auto& mails = MailList::Instance().Mails;
    if (_idx < 0 || _idx >= static_cast<int>(mails.size()))
        return;
    // Copied out by value, as the request runs on after this call and the list may be replaced
    // before it is answered.
    const int64_t uid = mails[_idx].mailUID;
    // One collection at a time: a second tap while the first is answered sends nothing.
    request_.Send(
        "mail " + std::to_string(uid),
        [uid](auto ok, auto err, auto fail) {
            NetworkManager::Instance().RequestGetMail(uid, std::move(ok), std::move(err), std::move(fail));
        },
        HubRequests::GetMail,
        [this](const JsonValue& answer) {
            // Refreshed before the result is shown, so the rows behind the message or the reward
            // already carry the current indexes.
            SetGiftUIInfo();
            if (GuideManager::Instance)
                GuideManager::Instance->SetGuide();
            const JsonValue& box = answer["boxType"];
            // A missing, null or empty-string boxType means an ordinary gift. Any other value, a
            // number 0 included, goes to the box reward.
            const bool noBox = !box.Exists() || box.IsNull() || (box.IsString() && box.AsStringView().empty());
            if (noBox) {
                kit::ShowMessage(answer.GetText("resultMessage"));
                return;
            }
            // Open popups are closed first so that they do not stay up over the reward.
            if (PopupManager::Instance)
                PopupManager::Instance->SetOffPopup();
            // The global instance is used only when the panel has no hub; a hub without a reward
            // manager shows nothing.
            if (BoxRewardManager* r = hub ? hub->mBoxRewardManager : BoxRewardManager::Instance)
                r->SetReward(answer);
        });
}

} // namespace hero
