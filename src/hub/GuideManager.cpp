/*
 * Recomputes the hub's hint markers from the current quest, mail, boxes, buffs, fire timer and
 * upgrades. Init claims the scene instance, settles the start board and then runs SetGuide, which
 * can be repeated after any change of player state because it sets every marker it handles afresh.
 * The shop's spin button is handled apart by SetGuideBuffSpinBtn, which needs the slot being
 * looked at. Both use the same file-local tests for the fire timer and read the same network and
 * buff singletons.
 */
#include "hub/GuideManager.h"

#include "platform/engine/Node.h"
#include "protocol/NetworkManager.h"
#include "state/BoxList.h"
#include "state/BuffList.h"
#include "state/MailList.h"
#include "state/UpgradeList.h"
#include "tables/QuestDB.h"

namespace hero {

namespace {

void Show(Node* n, bool on) {
    if (n)
        n->SetActive(on);
}

bool Shown(Node* n) { return n && n->activeSelf(); }

// The quest's type, or none when the quest table has no row for it (then no quest marker shows).
std::optional<int> QuestTypeOf(const QuestData& quest) {
    if (quest.isEmpty())
        return std::nullopt;
    const auto* row = QuestDB::Instance().Quests.Find(quest.QuestID());
    if (!row)
        return std::nullopt;
    return row->questType;
}

bool FireEnded() {
    NetworkManager& net = NetworkManager::Instance();
    // The comparison is strict: with an end time of 100, the fire still counts as burning at 100
    // and as ended just after it.
    return net.UserData.fireEndTime < net.GetServerNow();
}

bool isBuffQuestInProgress() {
    const QuestData& quest = NetworkManager::Instance().mQuestData;
    return !quest.isEmpty() && quest.State() == QuestData::QUEST_STATE_PROGRESS &&
           QuestTypeOf(quest) == QuestData::QUEST_TYPE_GET_BUFF;
}

} // namespace

void GuideManager::Init() {
    ClaimInstance();
    // The flag must be read before the next line clears it. Being static, it stays false for later
    // hubs, so the board is hidden there.
    Show(GuideMainBoard, _onGameStart);
    _onGameStart = false;
    SetGuide();
}

void GuideManager::OnDestroy() {
    ReleaseInstance();
}

void GuideManager::SetGuide() {
    NetworkManager& net = NetworkManager::Instance();
    // The quest branches below only switch markers on, so whatever an earlier call lit must be put
    // out first.
    for (Node* n : {GuideBottomMain, GuideBottomCharacter, GuideBottomTraining, GuideBottomShop, GuideBottomGift,
                    GuideMainBattle})
        Show(n, false);
    Show(GuideCharacterEquipSell, false);

    bool buffHint = false;
    const QuestData& quest = net.mQuestData;
    if (!quest.isEmpty()) {
        const int state = quest.State();
        if (state == QuestData::QUEST_STATE_NOT_STARTED || state == QuestData::QUEST_STATE_COMPLETED) {
            Show(GuideBottomMain, true);
        } else if (state == QuestData::QUEST_STATE_PROGRESS) {
            // A quest without a table row becomes -1 and falls through to the default case.
            switch (QuestTypeOf(quest).value_or(-1)) {
            case QuestData::QUEST_TYPE_TRAINING: Show(GuideBottomTraining, true); break;
            case QuestData::QUEST_TYPE_GET_BUFF:
                Show(GuideBottomShop, true);
                buffHint = true;
                break;
            case QuestData::QUEST_TYPE_GET_EQUIP_D:
                Show(GuideBottomCharacter, true);
                Show(GuideCharacterEquipSell, true);
                break;
            case QuestData::QUEST_TYPE_BATTLE:
            case QuestData::QUEST_TYPE_RANK_FIRST:
            case QuestData::QUEST_TYPE_GET_ITEM:
                Show(GuideBottomMain, true);
                Show(GuideMainBattle, true);
                break;
            default: break;
            }
        }
    }

    Show(GuideBottomGift, !MailList::Instance().Mails.empty());

    bool anyBox = false;
    const auto& boxes = BoxList::Instance().BoxSlot;
    // The loop follows the markers, not the slots: a marker beyond the end of the box list is
    // switched off instead of reading past it.
    for (size_t i = 0; i < GuideMainBox.size(); ++i) {
        // -1 blank, 2 opening: nothing to do on those slots.
        const bool on = i < boxes.size() && boxes[i].slotState != -1 && boxes[i].slotState != 2;
        Show(GuideMainBox[i], on);
        anyBox = anyBox || on;
    }

    bool anyBuff = false;
    const bool fireEnded = FireEnded();
    const auto& buffs = BuffList::Instance().Buffs;
    for (size_t i = 0; i < GuideMainBuff.size(); ++i) {
        bool on = false;
        // The fire slot is judged by its end time alone; its entry in the buff list is not
        // consulted.
        if (static_cast<int>(i) == FIRE_SLOT)
            on = fireEnded;
        else if (i < buffs.size())
            on = buffs[i].buffSlotState == 0 && !buffs[i].isOnBuff();
        Show(GuideMainBuff[i], on);
        // Fire is left out here because spinHint adds fireEnded itself, which also works when no
        // fourth marker was registered.
        anyBuff = anyBuff || (on && static_cast<int>(i) != FIRE_SLOT);
    }

    const bool spinHint = fireEnded || anyBuff || buffHint;
    Show(GuideMainBoxToBuff, spinHint);
    for (Node* n : GuideShopBuff)
        Show(n, spinHint);
    // The quest may have lit the shop tab already; this lights it when only a free or ended slot
    // calls for it.
    if (spinHint && !Shown(GuideBottomShop))
        Show(GuideBottomShop, true);
    Show(GuideMainBuffToBox, anyBox);

    // Either reserve timer at zero or below is enough. Otherwise one affordable upgrade decides
    // it, and an exact match counts: cost 100 with cash 100 lights the markers.
    bool upgrade = net.UserData.GetLeftReserveTime1() <= 0.f || net.UserData.GetLeftReserveTime2() <= 0.f;
    for (const auto& u : UpgradeList::Instance().Upgrades)
        if (u.GetCost() <= net.UserData.cash)
            upgrade = true;
    for (Node* n : GuideShopUpgrade)
        Show(n, upgrade);
}

void GuideManager::SetGuideBuffSpinBtn(int _slot) {
    bool on = false;
    // The buff quest wins over the slot's own state, so the button is marked for whatever slot
    // number is passed, even one outside the list. Without the quest, an out-of-range slot gives
    // no marker.
    if (isBuffQuestInProgress()) {
        on = true;
    } else if (_slot == FIRE_SLOT) {
        on = FireEnded();
    } else {
        const auto& buffs = BuffList::Instance().Buffs;
        on = _slot >= 0 && _slot < static_cast<int>(buffs.size()) && buffs[_slot].buffSlotState == 0 &&
             !buffs[_slot].isOnBuff();
    }
    Show(GuideShopBuffBtn, on);
}

} // namespace hero
