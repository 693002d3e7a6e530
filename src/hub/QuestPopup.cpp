/*
 * Shows the current quest and sends its start or end to the server. The quest data lives in
 * NetworkManager and is read afresh by each method, while QuestStateRule turns its state into
 * buttons, message and confirm action. SetOnQuestUI fills the widgets first, then opens the popup
 * at once or after a dialogue. Confirming leads through SendQuest, whose success handler closes
 * the popup and refreshes the guide; the move button goes to the hub tab that suits the quest
 * type.
 */
#include "hub/QuestPopup.h"

#include <algorithm>

#include "hub/DialogManager.h"
#include "hub/GuideManager.h"
#include "hub/HubListView.h"
#include "hub/HubRequests.h"
#include "hub/MainScene.h"
#include "hub/ShopPanel.h"
#include "kit/NumberFormat.h"
#include "kit/PopupManager.h"
#include "kit/ScreenJobs.h"
#include "platform/engine/BehaviourRef.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "presentation/ObjectCharacter.h"
#include "protocol/NetworkManager.h"
#include "services/SoundManager.h"
#include "tables/ConfigDB.h"
#include "tables/EquipDB.h"
#include "tables/ItemDB.h"

namespace hero {

namespace {

SoundManager& Sound() { return SoundManager::Ensure(); }

const QuestData& Quest() { return NetworkManager::Instance().mQuestData; }

void SetShown(Node* n, bool on) {
    if (n)
        n->SetActive(on);
}

} // namespace

// One table for what a state means to the popup, so that SetOnQuestUI, SetQuestInfo and
// OnQuestConfirm cannot disagree. States without a case keep the struct's default values.
QuestStateRule QuestStateRule::For(int state) {
    QuestStateRule r;
    switch (state) {
    case QuestData::QUEST_STATE_NOT_STARTED:
        r.playsDialogue = true;
        r.ok = Ok::Start;
        break;
    case QuestData::QUEST_STATE_PROGRESS:
        // A quest in progress has nothing to confirm, so the move button takes the place of the
        // confirm button.
        r.showOK = false;
        r.showMove = true;
        break;
    case QuestData::QUEST_STATE_COMPLETED:
        r.playsDialogue = true;
        r.messageAfter = true;
        r.ok = Ok::End;
        break;
    default: break;
    }
    return r;
}

float QuestPopup::GaugeFill(int progress, int progressMax, int state) {
    // Avoids dividing by zero for a quest without a goal; the bar is then full from the completed
    // state on and empty before it. Otherwise 3 of 4 gives 0.75, and 7 of 5 is held at 1.
    if (progressMax <= 0)
        return state >= QuestData::QUEST_STATE_COMPLETED ? 1.f : 0.f;
    return std::clamp(static_cast<float>(progress) / static_cast<float>(progressMax), 0.f, 1.f);
}

void QuestPopup::OnHubCreate() {
    if (hub && hub->BaseMain) {
        // These icons sit on the main screen's quest button, outside the popup. They have to be
        // found before SetQuestNotificate runs at the end; if BaseMain is missing they are simply
        // skipped.
        QuestIconNotificateReady = hub->BaseMain->Find("BtnQuest/QuestIconNew");
        QuestIconNotificateComplete = hub->BaseMain->Find("BtnQuest/QuestIconComplete");
    }
    if (QuestBtnConfirm)
        QuestBtnConfirm->onClick = [this] { OnQuestConfirm(); };
    if (QuestBtnMove)
        QuestBtnMove->onClick = [this] { OnQuestMove(); };
    Root->SetActive(false);
    SetQuestNotificate();
}

bool QuestPopup::isOnPopup() const { return Root && Root->activeSelf(); }

bool QuestPopup::OnBackKey() {
    if (!isOnPopup())
        return false;
    SetOffQuestUI();
    return true;
}

// The two icons exclude each other, since the state has one value, and an empty quest hides both.
void QuestPopup::SetQuestNotificate() {
    const QuestData& q = Quest();
    SetShown(QuestIconNotificateReady, !q.isEmpty() && q.State() == QuestData::QUEST_STATE_NOT_STARTED);
    SetShown(QuestIconNotificateComplete, !q.isEmpty() && q.State() == QuestData::QUEST_STATE_COMPLETED);
}

void QuestPopup::ShowPopup() {
    Root->SetActive(true);
    Root->SetAsLastSibling();
}

void QuestPopup::SetOnQuestUI() {
    const QuestData& q = Quest();
    if (q.isEmpty())
        return;
    // The widgets are filled before the dialogue starts, so the popup is ready when the callback
    // shows it.
    SetQuestInfo();
    const int state = q.State();
    if (!QuestStateRule::For(state).playsDialogue) {
        kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
        ShowPopup();
        return;
    }
    if (hub)
        hub->SetOffTutorialObj();
    // This music plays on behind the popup until SetOffQuestUI or OnQuestMove brings back the main
    // theme.
    Sound().PlayBGM(state == QuestData::QUEST_STATE_NOT_STARTED ? Sound().BGM_QuestStart : Sound().BGM_QuestComplete);
    // The dialogue may outlast the popup, so the callback tests the reference before it touches
    // anything.
    BehaviourRef<QuestPopup> self(this);
    auto after = [self] {
        QuestPopup* p = self.Get();
        if (!p)
            return;
        p->ShowPopup();
        if (p->hub)
            p->hub->SetTutorialObj();
    };
    // Prefers the hub's own dialogue manager and falls back to the global one. With neither, the
    // callback runs directly so the quest popup still opens.
    DialogManager* d = hub && hub->mDialogManager ? hub->mDialogManager : DialogManager::Instance;
    if (d)
        d->SetDialog(after);
    else
        after();
}

void QuestPopup::SetQuestInfo() {
    const QuestData& q = Quest();
    if (q.isEmpty())
        return;
    const int state = q.State();
    const QuestStateRule rule = QuestStateRule::For(state);
    if (QuestBtnConfirm)
        QuestBtnConfirm->node->SetActive(rule.showOK);
    if (QuestBtnMove)
        QuestBtnMove->node->SetActive(rule.showMove);
    if (QuestLabelTitle)
        QuestLabelTitle->SetText(q.QuestTitle(), TextMode::AsTyped);
    if (QuestLabelDesc)
        QuestLabelDesc->SetText(q.QuestDesc(), TextMode::AsTyped);

    // A random client is drawn by the character object, a fixed one by a still picture. Each
    // branch hides the other widget, as the previous quest may have used it.
    const int client = q.ClientInfo().GetInt("clientType");
    if (client != QuestData::QUEST_CLIENT_TYPE_RANDOM) {
        if (QuestObjCharacter)
            QuestObjCharacter->node->SetActive(false);
        if (QuestImgCharacter) {
            QuestImgCharacter->node->SetActive(true);
            HubSetSprite(QuestImgCharacter, QuestData::GetClinetimg(client));
        }
    } else {
        if (QuestImgCharacter)
            QuestImgCharacter->node->SetActive(false);
        if (QuestObjCharacter) {
            QuestObjCharacter->node->SetActive(true);
            q.SetClientCharacter(*QuestObjCharacter);
        }
    }
    // A completed quest shows its closing message, the other states the opening one.
    if (QuestLabelMessage)
        QuestLabelMessage->SetText(rule.messageAfter ? q.QuestMessageAfter() : q.QuestMessageBefore(), TextMode::AsTyped);

    if (QuestLabelProgress)
        QuestLabelProgress->SetText(std::to_string(q.Progress()) + "/" + std::to_string(q.ProgressMax()));
    if (QuestImgProgressGauge)
        QuestImgProgressGauge->SetFillAmount(GaugeFill(q.Progress(), q.ProgressMax(), state));

    // Rewards from the first node, in a fixed order, skipping those the quest does not give.
    ConfigDB& config = ConfigDB::Instance();
    // Counts the rewards given so far and is also the index of the next free node. A quest with
    // gold and an item puts gold in node 0 and the item in node 1, ends with c at 2 and leaves the
    // later nodes hidden.
    int c = 0;
    // Gives null once the nodes run out, so further rewards are counted but not drawn.
    auto next = [&]() -> Node* { return c < static_cast<int>(QuestRewardNodes.size()) ? QuestRewardNodes[c] : nullptr; };
    auto product = [&](int type, int64_t amount) {
        if (Node* n = next()) {
            SetShown(n->Find("IconProduct"), true);
            SetShown(n->Find("RewardLabel"), true);
            // Nodes are reused between quests, so both kinds of reward switch off the parts that
            // belong to the other.
            SetShown(n->Find("IconItem"), false);
            if (Node* icon = n->Find("IconProduct"))
                if (Image* img = icon->GetComponent<Image>())
                    HubSetSprite(img, config.GetProductImg(type, 0));
            if (Node* l = n->Find("RewardLabel"))
                if (Label* label = l->GetComponent<Label>())
                    label->SetText(NumberFormat::Format(amount, "#,##0"));
        }
        ++c;
    };
    auto picture = [&](const Sprite* sprite) {
        if (Node* n = next()) {
            SetShown(n->Find("IconProduct"), false);
            SetShown(n->Find("RewardLabel"), false);
            SetShown(n->Find("IconItem"), true);
            if (Node* icon = n->Find("IconItem"))
                if (Image* img = icon->GetComponent<Image>())
                    HubSetSprite(img, sprite);
        }
        ++c;
    };
    if (q.RewardMoney() >= 1)
        product(ConfigDB::ITEM_TYPE_GOLD, q.RewardMoney());
    if (q.RewardCash() >= 1)
        product(ConfigDB::ITEM_TYPE_CASH, q.RewardCash());
    if (q.RewardAP() > 0)
        product(4, q.RewardAP());
    // Ids count from 0, so a negative one means no reward, unlike the amounts above, where 0 means
    // none.
    if (q.RewardItemID() >= 0)
        picture(ItemDB::Instance().GetItemIcon(q.RewardItemID()));
    if (q.RewardEquipID() >= 0)
        picture(EquipDB::Instance().GetEquipImg(q.RewardEquipID()));
    for (int i = 0; i < static_cast<int>(QuestRewardNodes.size()); ++i) {
        QuestRewardNodes[i]->SetActive(i < c);
        // The position depends on the total as well as the index, so this has to wait until the
        // rewards are counted.
        QuestRewardNodes[i]->anchoredPosition = RewardPos(i, c);
    }
}

// Sends the start or the end of the quest, depending on the flag, with the same handling for both.
// The popup stays open until the success handler runs.
void QuestPopup::SendQuest(bool start) {
    if (hub)
        hub->SetOffTutorialObj();
    request_.Send(
        start ? "quest start" : "quest end",
        [start](auto ok, auto err, auto fail) {
            if (start)
                NetworkManager::Instance().RequestQuestStart(std::move(ok), std::move(err), std::move(fail));
            else
                NetworkManager::Instance().RequestQuestEnd(std::move(ok), std::move(err), std::move(fail));
        },
        HubRequests::QuestStartEnd,
        [this, start](const JsonValue&) {
            if (PopupManager::Instance)
                PopupManager::Instance->SetOffPopup();
            // Hides the popup and also returns the music to the main theme.
            SetOffQuestUI();
            if (GuideManager::Instance)
                GuideManager::Instance->SetGuide();
            // The tutorial objects put away before the request come back here after a start, not
            // after an end.
            if (start && hub)
                hub->SetTutorialObj();
        });
}

void QuestPopup::OnQuestConfirm() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    const QuestData& q = Quest();
    // An empty quest is looked up as -1 instead of asking it for a state.
    switch (QuestStateRule::For(q.isEmpty() ? -1 : q.State()).ok) {
    case QuestStateRule::Ok::Start: SendQuest(true); break;
    case QuestStateRule::Ok::End: SendQuest(false); break;
    // Leaves the music alone, because SetOnQuestUI changes it just for the states that play a
    // dialogue, and those lead to a start or an end.
    case QuestStateRule::Ok::Hide: Root->SetActive(false); break;
    }
}

void QuestPopup::OnQuestMove() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    Sound().PlayBGM(Sound().BGM_Main);
    const QuestData& q = Quest();
    if (hub && !q.isEmpty()) {
        switch (q.QuestType()) {
        case QuestData::QUEST_TYPE_GET_EQUIP_D: hub->SetBtnState(MainScene::BtnStateCharacter); break;
        case QuestData::QUEST_TYPE_GET_BUFF:
            // The buff page is selected inside the shop before the hub switches to the shop tab.
            if (hub->mShopPanel)
                hub->mShopPanel->SetShopBase(hub->mShopPanel->ShopBuffBase);
            hub->SetBtnState(MainScene::BtnStateShop);
            break;
        case QuestData::QUEST_TYPE_TRAINING: hub->SetBtnState(MainScene::BtnStateTraining); break;
        // Other quest types have no tab of their own here; the popup just closes.
        default: break;
        }
    }
    Root->SetActive(false);
}

// Closes without sending anything, so the quest keeps its state. The back key and the success
// handler of SendQuest both end here.
void QuestPopup::SetOffQuestUI() {
    Sound().PlayBGM(Sound().BGM_Main);
    Root->SetActive(false);
}

} // namespace hero
