/*
 * Draws the box slots and the timed bonus slots of the main panel, counts them down, and sends the
 * requests that start or open a box. The full redraws, SetBoxList and SetBuffList, choose which
 * nodes are visible, while the per-frame updates rewrite labels and call a full redraw when a
 * timer runs out. State is read from BoxList, BuffList and the user data at each draw, so a change
 * there shows only after a redraw. The popup handlers act on BoxPopupCurrentSlot, which
 * SetBoxPopup must have set first. The box-opening requests meet in OnBoxOpened, which hands the
 * answer to the reward presentation.
 */
#include "hub/BoxSlotPanel.h"

#include <algorithm>

#include "hub/BoxRewardManager.h"
#include "hub/BoxSlotRules.h"
#include "hub/GuideManager.h"
#include "hub/HubRequests.h"
#include "hub/MainScene.h"
#include "hub/ShopPanel.h"
#include "kit/NumberFormat.h"
#include "kit/PopupManager.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/BehaviourRef.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/UINode.h"
#include "protocol/NetworkManager.h"
#include "services/SoundManager.h"
#include "state/BoxList.h"
#include "state/BuffList.h"
#include "state/UserDatas.h"
#include "tables/BoxDB.h"
#include "tables/ConfigDB.h"

namespace hero {

namespace {

// Accepts null, so callers can pass the result of Find directly and a missing widget is skipped.
void Show(Node* n, bool on) {
    if (n)
        n->SetActive(on);
}

// Does nothing when the path or its Label is missing, so a renamed layout node shows up as a text
// that stops changing, not as an error.
void SetLabel(Node* parent, const char* path, const std::string& text) {
    if (!parent)
        return;
    if (Node* n = parent->Find(path))
        if (auto* l = n->GetComponent<Label>())
            l->SetText(text);
}

int NodeID(Node* n) {
    auto* u = n ? n->GetComponent<UINode>() : nullptr;
    return u ? u->ID : -1;
}

// Looks at direct children only and skips those without a UINode. Equal IDs keep their child order
// because the sort is stable.
std::vector<Node*> NodesByID(Node* root) {
    std::vector<Node*> out;
    if (!root)
        return out;
    for (const auto& c : root->children())
        if (c->GetComponent<UINode>())
            out.push_back(c.get());
    std::stable_sort(out.begin(), out.end(), [](Node* a, Node* b) { return NodeID(a) < NodeID(b); });
    return out;
}

// The box table row of a kind, or null when the table has none (the slot then shows no hours).
const BoxDB::BoxInfo* BoxRow(int boxType) { return BoxDB::Instance().BoxInfos.Find(boxType); }

} // namespace

// ---------------------------------------------------------------- frame hooks

void BoxSlotPanel::OnHubCreate() {
    CollectNodes();
    Show(BoxPopupBase, false);
}

// Holds plain pointers to the children present now; call it again if slot nodes are added or
// removed, or the lists go stale.
void BoxSlotPanel::CollectNodes() {
    BoxNodes = NodesByID(BoxArea);
    BuffNodes = NodesByID(BuffArea);
}

// Redraws only the visible area, since the hidden one is redrawn when its Show function brings it
// up. The box area wins if both are active.
void BoxSlotPanel::OnTabShown(TabEntry) {
    if (BoxArea && BoxArea->activeSelf())
        SetBoxList();
    else if (BuffArea && BuffArea->activeSelf())
        SetBuffList();
}

void BoxSlotPanel::OnHubFrame(float) {
    if (BoxArea && BoxArea->activeSelf())
        SetBoxListUpdate();
    else if (BuffArea && BuffArea->activeSelf())
        SetBuffListUpdate();
}

// Returns true only when it closed the popup; false reports the key as unused.
bool BoxSlotPanel::OnBackKey() {
    if (!isOnBoxPopup())
        return false;
    SetOffBoxPopup();
    return true;
}

void BoxSlotPanel::ShowBoxArea() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    Show(BuffArea, false);
    Show(BoxArea, true);
    SetBoxList();
    RefreshGuide();
}

void BoxSlotPanel::ShowBuffArea() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    Show(BoxArea, false);
    Show(BuffArea, true);
    SetBuffList();
    RefreshGuide();
}

void BoxSlotPanel::RefreshGuide() {
    if (GuideManager::Instance)
        GuideManager::Instance->SetGuide();
}

// ---------------------------------------------------------------- box slots

double BoxSlotPanel::SlotSecondsLeft(int _slot) {
    // An empty slot gives 0, the same as a timer ending right now, so callers that must tell them
    // apart check the slot first. A timer with 30 seconds to go gives 30, and one that ended 5
    // seconds ago gives -5.
    const BoxList::BoxMember* m = BoxList::Instance().GetSlot(_slot);
    if (!m)
        return 0.0;
    return m->openableTime.SecondsFrom(NetworkManager::Instance().GetServerNow());
}

int64_t BoxSlotPanel::SlotOpenPrice(int _slot) const {
    // The price is worked out from the seconds left at each call and not stored, so a label stays
    // current only if it is rewritten as the countdown runs.
    const ConfigDB::ConfigMember& rate = ConfigDB::Instance().GetConfig(ConfigDB::CONFIG_ID_BOX_TIME_CASH_RATE);
    return BoxSlotRules::OpenCashPrice(SlotSecondsLeft(_slot), rate.configInt, rate.configFloat);
}

void BoxSlotPanel::SetBoxList() {
    for (Node* n : BoxNodes) {
        Node* img = n->Find("Img");
        if (!img)
            continue;
        // All state groups go off first, so the switch below only has to turn one on and none
        // remains from the previous state.
        for (const char* group : {"StateReady", "StateOpen", "StateComplete", "StateAD"})
            Show(img->Find(group), false);
        const BoxList::BoxMember* m = BoxList::Instance().GetSlot(NodeID(n));
        const int state = m ? m->slotState : BoxDB::BOX_SLOT_STATE_BLANK;
        const BoxDB::BoxInfo* row = m ? BoxRow(m->boxType) : nullptr;
        if (auto* picture = img->GetComponent<Image>())
            // A kind the table lacks still shows a closed box rather than a stale picture.
            picture->sprite = BoxDB::Instance().GetBoxImg(row ? m->boxType : BoxDB::BOX_TYPE_1);
        // The states that show a box. Any state other than these and blank leaves Img and Empty as
        // they were, with the state groups already off.
        const bool hasBox = state == BoxDB::BOX_SLOT_STATE_BOX || state == BoxDB::BOX_SLOT_STATE_OPENNING ||
                            state == BoxDB::BOX_SLOT_STATE_READY_OPEN || state == BoxDB::BOX_SLOT_STATE_READY_OPEN_AD;
        if (state == BoxDB::BOX_SLOT_STATE_BLANK) {
            Show(img, false);
            Show(n->Find("Empty"), true);
            continue;
        }
        if (!hasBox)
            continue;
        Show(img, true);
        Show(n->Find("Empty"), false);
        switch (state) {
        case BoxDB::BOX_SLOT_STATE_BOX:
            Show(img->Find("StateReady"), true);
            SetLabel(img, "StateReady/LabelTime", row ? BoxSlotRules::OpenHoursText(row->openTime) : "");
            break;
        case BoxDB::BOX_SLOT_STATE_OPENNING:
            Show(img->Find("StateOpen"), true);
            // The timer can pass its end before the frame update has changed the state, so a
            // negative rest is shown as zero.
            SetLabel(img, "StateOpen/TimeBG/Label", BoxSlotRules::RemainTimeText(std::max(0.0, SlotSecondsLeft(m->slotNo))));
            SetLabel(img, "StateOpen/LabelPrice", NumberFormat::Currency(SlotOpenPrice(m->slotNo)));
            break;
        case BoxDB::BOX_SLOT_STATE_READY_OPEN: Show(img->Find("StateComplete"), true); break;
        case BoxDB::BOX_SLOT_STATE_READY_OPEN_AD: Show(img->Find("StateAD"), true); break;
        }
    }
}

// Touches only slots whose timer runs; the other states have nothing that changes with time.
void BoxSlotPanel::SetBoxListUpdate() {
    for (Node* n : BoxNodes) {
        BoxList::BoxMember* m = BoxList::Instance().GetSlot(NodeID(n));
        if (!m || m->slotState != BoxDB::BOX_SLOT_STATE_OPENNING)
            continue;
        const double s = SlotSecondsLeft(m->slotNo);
        // Strictly below zero: at exactly 0 the slot still shows its countdown, and it turns
        // complete on a later frame.
        if (s < 0.0) {
            // The server's clock says the box is ready; no answer is needed to show it.
            m->SetStateComplete();
            SetBoxList();
            RefreshGuide();
            // SetBoxList has just redrawn this slot, so the countdown labels below must not be
            // written for it.
            continue;
        }
        SetLabel(n, "Img/StateOpen/LabelPrice", NumberFormat::Currency(SlotOpenPrice(m->slotNo)));
        SetLabel(n, "Img/StateOpen/TimeBG/Label", BoxSlotRules::RemainTimeText(s));
    }
    if (isOnBoxPopup())
        SetBoxPopupUpdate();
}

bool BoxSlotPanel::isOnBoxPopup() const { return BoxPopupBase && BoxPopupBase->activeSelf(); }

void BoxSlotPanel::SetOffBoxPopup() { Show(BoxPopupBase, false); }

// Does nothing for an empty slot. A state without a case, such as READY_OPEN, would open the popup
// with none of its three groups.
void BoxSlotPanel::SetBoxPopup(int _slot) {
    const BoxList::BoxMember* m = BoxList::Instance().GetSlot(_slot);
    if (!m || !BoxPopupBase)
        return;
    // Set before the switch, because SetBoxPopupUpdate reads it to find the slot whose time and
    // price it writes.
    BoxPopupCurrentSlot = _slot;
    Show(BoxPopupBaseReady, false);
    Show(BoxPopupBaseOpen, false);
    Show(BoxPopupBaseAD, false);
    const BoxDB::BoxInfo* row = BoxRow(m->boxType);
    switch (m->slotState) {
    case BoxDB::BOX_SLOT_STATE_READY_OPEN_AD: Show(BoxPopupBaseAD, true); break;
    case BoxDB::BOX_SLOT_STATE_OPENNING:
        // The group must be on before the update call, which returns early while it is hidden.
        // Filling it here avoids showing the previous slot's time and price until the next frame.
        Show(BoxPopupBaseOpen, true);
        SetBoxPopupUpdate();
        break;
    case BoxDB::BOX_SLOT_STATE_BOX:
        Show(BoxPopupBaseReady, true);
        SetLabel(BoxPopupBaseReady, "LabelTime", row ? BoxSlotRules::OpenHoursText(row->openTime) : "");
        break;
    default: break;
    }
    if (BoxPopupName)
        BoxPopupName->SetText(BoxDB::GetBoxName(m->boxType));
    if (BoxPopupImg)
        BoxPopupImg->sprite = BoxDB::Instance().GetBoxImg(row ? m->boxType : BoxDB::BOX_TYPE_1);
    Show(BoxPopupBase, true);
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
}

void BoxSlotPanel::SetBoxPopupUpdate() {
    if (!BoxPopupBaseOpen || !BoxPopupBaseOpen->activeSelf())
        return;
    SetLabel(BoxPopupBaseOpen, "TimeBG/Label",
             BoxSlotRules::RemainTimeText(std::max(0.0, SlotSecondsLeft(BoxPopupCurrentSlot))));
    SetLabel(BoxPopupBaseOpen, "BtnOpen/Price", NumberFormat::Currency(SlotOpenPrice(BoxPopupCurrentSlot)));
}

// ---------------------------------------------------------------- box actions

void BoxSlotPanel::OnBoxPopupStart() {
    // Copied so that the request keeps the slot that was on show at the press, whatever
    // BoxPopupCurrentSlot becomes later.
    const int slot = BoxPopupCurrentSlot;
    request_.Send(
        "box slot start",
        [slot](auto ok, auto err, auto fail) {
            NetworkManager::Instance().RequestSlotOpenStart(slot, std::move(ok), std::move(err), std::move(fail));
        },
        HubRequests::SlotOpenStart, [this](const JsonValue&) {
            SetOffBoxPopup();
            SetBoxList();
            RefreshGuide();
            kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
        });
}

// The popup's cash and video paths pass true for closePopups; collecting straight from a slot
// passes false and leaves the popup alone.
void BoxSlotPanel::OnBoxOpened(const JsonValue& answer, bool closePopups) {
    // The request helper has closed its wait popup already.
    if (closePopups)
        SetOffBoxPopup();
    SetBoxList();
    // Without a reward manager the slots are still redrawn and only the presentation is left out.
    if (hub && hub->mBoxRewardManager)
        hub->mBoxRewardManager->SetReward(answer);
    RefreshGuide();
}

void BoxSlotPanel::OnBoxPopupOpenCash() {
    const int slot = BoxPopupCurrentSlot;
    request_.Send(
        "box slot open now",
        [slot](auto ok, auto err, auto fail) {
            // Only the slot number is sent, not the price on the label, which is computed here for
            // display.
            NetworkManager::Instance().RequestSlotOpenCash(slot, std::move(ok), std::move(err), std::move(fail));
        },
        HubRequests::SlotOpenCashOrAD, [this](const JsonValue& answer) { OnBoxOpened(answer, true); });
}

void BoxSlotPanel::OnBoxPopupAD() {
    // Checked before the video starts: a request still out would keep the later Send from going
    // through, and the video would have been watched for nothing.
    if (request_.busy())
        return;
    // Taken before the video, since the popup may be on another slot by the time it ends.
    const int slot = BoxPopupCurrentSlot;
    kit::WatchVideoThen(this, [this, slot] {
        request_.Send(
            "box slot open after video",
            [slot](auto ok, auto err, auto fail) {
                NetworkManager::Instance().RequestSlotOpenAD(slot, std::move(ok), std::move(err), std::move(fail));
            },
            HubRequests::SlotOpenCashOrAD,
            [this](const JsonValue& answer) { OnBoxOpened(answer, true); });
    });
}

// Works on the slot given by the caller and not on BoxPopupCurrentSlot, so it needs no open popup.
void BoxSlotPanel::OnSlotComplete(int _slot) {
    // No wait popup, but a second press while the first collect is out sends nothing, so a double
    // tap cannot ask twice.
    request_.Send(
        "box slot collect",
        [_slot](auto ok, auto err, auto fail) {
            NetworkManager::Instance().RequestSlotOpen(_slot, std::move(ok), std::move(err), std::move(fail));
        },
        HubRequests::SlotOpen, [this](const JsonValue& answer) { OnBoxOpened(answer, false); });
}

// ---------------------------------------------------------------- bonus slots

void BoxSlotPanel::SetBuffList() {
    // Node 0 is the fire bonus and comes from the user data; node k from 1 up shows Buffs[k - 1].
    // With 2 entries, node 3 finds none and is drawn empty and unlocked. Img and EmptyBtn are
    // always set to opposite values.
    const auto& buffs = BuffList::Instance().Buffs;
    const UserDatas& u = NetworkManager::Instance().UserData;
    for (size_t k = 0; k < BuffNodes.size(); ++k) {
        Node* n = BuffNodes[k];
        Node* img = n->Find("Img");
        auto* picture = img ? img->GetComponent<Image>() : nullptr;
        if (k == 0) {
            const int fire = u.fireType();
            Show(img, fire > 0);
            Show(n->Find("EmptyBtn"), fire <= 0);
            if (fire > 0 && picture)
                picture->sprite = BuffList::GetFireIcon(fire);
            continue;
        }
        const BuffList::memberBuff* b = k - 1 < buffs.size() ? &buffs[k - 1] : nullptr;
        const bool on = b && b->isOnBuff();
        Show(img, on);
        Show(n->Find("EmptyBtn"), !on);
        if (on && picture)
            picture->sprite = BuffList::GetBuffIcon(b->buffType);
        if (Node* lock = n->Find("Lock"))
            lock->SetActive(b && b->buffSlotState == 1);
    }
}

void BoxSlotPanel::SetBuffListUpdate() {
    // The time is read once, so every slot in this pass is measured against the same moment.
    const ServerTime now = NetworkManager::Instance().GetServerNow();
    UserDatas& u = NetworkManager::Instance().UserData;
    auto& buffs = BuffList::Instance().Buffs;
    // A slot whose icon is up counts down to its own end time: once that time has passed the
    // bonus already reads as off, and measuring through that would leave the icon at zero for
    // good. Every slot is measured before any redraw, so one ending cannot hide another's icon
    // before its own end is noticed.
    std::vector<double> left(BuffNodes.size(), 0.0);
    bool ended = false;
    for (size_t k = 0; k < BuffNodes.size(); ++k) {
        Node* img = BuffNodes[k]->Find("Img");
        if (!img || !img->activeSelf())
            continue;
        if (k == 0) {
            left[k] = u.fireEndTime.SecondsFrom(now);
            if (left[k] < 0.0) {
                // SetBuffList shows the fire icon only for a type above 0, so 0 makes the redraw
                // below replace it with the empty button.
                u.SetFireType(0);
                ended = true;
            }
        } else if (k - 1 < buffs.size() && !buffs[k - 1].buffEndTime.IsMin()) {
            // An entry whose end time is unset skips this, so it never counts as ended and its
            // label gets the initial 0.
            left[k] = buffs[k - 1].buffEndTime.SecondsFrom(now);
            if (left[k] < 0.0) {
                buffs[k - 1].buffType = -1;
                ended = true;
            }
        }
    }
    // One redraw serves all the bonuses that ended in this frame.
    if (ended) {
        SetBuffList();
        RefreshGuide();
    }
    // Hidden slots are written too, with 0, so an icon that comes up later does not carry an old
    // time.
    for (size_t k = 0; k < BuffNodes.size(); ++k)
        SetLabel(BuffNodes[k], "Img/TimeBG/Label", BoxSlotRules::RemainTimeText(left[k]));
}

// Takes the shop's slot number, not the node index: bonus nodes 1 to 3 become 0 to 2 and fire uses
// 3. A bonus node 4 would therefore land on fire's number.
void BoxSlotPanel::OpenShopAtBuffSlot(int _slot) {
    if (!hub || !hub->mShopPanel)
        return;
    hub->mShopPanel->SetShopBase(hub->mShopPanel->ShopBuffBase);
    hub->SetBtnState(MainScene::BtnStateShop);
    hub->mShopPanel->SetShopBuffSlot(_slot);
}

void BoxSlotPanel::OnBuffEmpty(int _index) {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    if (_index == 0) {
        // Judged by the end time and not by the type, so a press does nothing until the server
        // clock has passed that time.
        if (NetworkManager::Instance().UserData.fireEndTime < NetworkManager::Instance().GetServerNow())
            OpenShopAtBuffSlot(FIRE_SHOP_SLOT);
        return;
    }
    const auto& buffs = BuffList::Instance().Buffs;
    // Index 1 gives entry 0. An index below 1 would wrap to a huge value, which the size check
    // catches before the entry is read.
    const size_t i = static_cast<size_t>(_index - 1);
    if (i >= buffs.size() || !buffs[i].isOnBuff())
        OpenShopAtBuffSlot(_index - 1);
}

// Unlike OnBuffEmpty this asks nothing about the time left, so the shop opens while the bonus is
// still running.
void BoxSlotPanel::OnBuffImg(int _index) {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    OpenShopAtBuffSlot(_index == 0 ? FIRE_SHOP_SLOT : _index - 1);
}

// Meant for index 1 and up: the fire slot's 0 would give shop slot -1, and SetBuffList does not
// handle a lock on that node.
void BoxSlotPanel::OnBuffLock(int _index) {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    OpenShopAtBuffSlot(_index - 1);
}

} // namespace hero
