/*
 * Runs the hub screen: it creates and drives the panels, switches between the tabs, and routes the
 * back key, the options and the way into a battle. Create gives the panels their hub and calls
 * their creation hooks, Start selects the main tab and delivers what earlier scenes left in static
 * fields, and Update then steps the panels and the tab bar. Tab changes go through SetBtnState,
 * which keeps BaseCurrent and _current_state in step. Battle code reaches the hub through hooks
 * set in Register, which check Instance because they may run while no hub is alive.
 */
#include "hub/MainScene.h"

#include "battle/BattleHubCalls.h"
#include "battle/scene/BossBattle.h"
#include "battle/TcpManager.h"
#include "hub/BossListPopup.h"
#include "hub/BoxRewardManager.h"
#include "hub/BoxSlotPanel.h"
#include "hub/DialogManager.h"
#include "hub/GiftPanel.h"
#include "hub/GuideManager.h"
#include "hub/HubRequests.h"
#include "hub/InventoryPanel.h"
#include "hub/PackagePopup.h"
#include "hub/QuestPopup.h"
#include "hub/RankingPopup.h"
#include "hub/RatePopup.h"
#include "hub/ShopPanel.h"
#include "hub/TrainingPanel.h"
#include "kit/SceneLoader.h"
#include "kit/ScreenJobs.h"
#include "platform/process/ProcessState.h"
#include "platform/engine/Application.h"
#include "platform/engine/Image.h"
#include "platform/engine/Input.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/SceneManager.h"
#include "platform/log/Log.h"
#include "presentation/EffectFactory.h"
#include "presentation/ObjectCharacter.h"
#include "protocol/AnswerSections.h"
#include "protocol/NetworkManager.h"
#include "services/SoundManager.h"
#include "state/LocalData.h"
#include "kit/NumberFormat.h"
#include "kit/PopupManager.h"

namespace hero {

namespace {
// The message is static so that it outlives a scene change; a reset therefore has to empty it
// explicitly, or the next hub would show a stale text.
const ResetHook resetHook{ResetPhase::Scenes, [] { MainScene::OnLoadSceneMessage.clear(); }};
} // namespace

namespace {

// Not clamped: t is expected between 0 and 1. Called every frame on its own result, it closes the
// same share of the remaining gap each time; with t = 0.25 a gap of 40 becomes 30, then 22.5, and
// so approaches the target without landing on it.
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

Color LerpColour(Color a, Color b, float t) {
    return Color(Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t));
}

void SaveLocal() {
    // SaveFile returns an error only when it fails. The failure is logged and the caller carries
    // on, so leaving the hub is not held up by it.
    if (auto error = LocalData::Instance().SaveFile())
        Log::Warn("hub: local save not written: " + *error);
}

} // namespace

// ---------------------------------------------------------------- registration and lifecycle

void MainScene::Register() {
    SceneManager::Register(SCENE_NAME, [](Node& root) { Build(root); });
    // The protocol layer refreshes the quest icons of a live hub after every "memberQuest".
    GetAnswerSections().questChanged = [] {
        if (Instance)
            Instance->SetQuestNotificate();
    };
    BattleHubCalls& calls = BattleHubCalls::Get();
    // Only stored here. The next Start shows it once and empties it.
    calls.setLoadSceneMessage = [](const std::string& text) { OnLoadSceneMessage = text; };
    calls.startTCP = [] {
        // With the hub on screen the change goes through StartTCP, so the local save is written
        // and every panel gets OnHubLeave. From any other scene there are no panels to notify and
        // the battle scene is loaded directly.
        if (Instance && SceneManager::GetActiveSceneName() == SCENE_NAME)
            Instance->StartTCP();
        else
            SceneManager::LoadScene("BattleScene");
    };
    // A message from the battle side also ends the connect in progress, so the battle button can
    // be pressed again.
    calls.showMessage = [](const std::string& text) {
        if (Instance)
            Instance->connectingBattle_ = false;
        kit::ShowMessage(text);
    };
    // This hook and the next write the same static field, so the later result replaces an earlier
    // one. Start reads it when the hub comes up.
    BossBattle::OnRewardInfos = [](const JsonValue& answer) { BoxRewardManager::RewardInfos = answer; };
    SceneLoader::SetHubRewardInfos = [](const JsonValue& summary) { BoxRewardManager::RewardInfos = summary; };
    calls.clearEffects = [] {
        if (EffectFactory::Instance)
            EffectFactory::Instance->SetClear();
    };
}

void MainScene::Awake() { ClaimInstance(); }

void MainScene::OnDestroy() {
    // The registered callback captures `this`, so it has to be removed before the object goes
    // away.
    BackKeyDispatcher::Unregister(backEntry_);
    ReleaseInstance();
}

// In the creation order.
std::vector<HubPanel*> MainScene::Panels() const {
    // This order is also the order in which the hooks of creation, first frame and leaving run.
    // Null panels are dropped, so callers can use the result without checks.
    std::vector<HubPanel*> all = {mBoxSlotPanel,   mInventoryPanel, mTrainingPanel, mShopPanel,
                                  mQuestPopup,     mBossListPopup,  mRankingPopup,  mGiftPanel,
                                  mRatePopup,      mPackagePopup,   mBoxRewardManager};
    std::erase(all, nullptr);
    return all;
}

// Creation steps, in their order: box slots, bonus slots and box popup; inventory; training; shop;
// quest; boss list; ranking; mailbox; the options' member id.
void MainScene::Create() {
    // Makes a second call harmless; otherwise the panels would be created twice and a second back
    // key entry registered.
    if (created_)
        return;
    created_ = true;
    ClaimInstance();
    // Effects pooled by a battle or boss scene are put away whenever the hub comes back.
    if (EffectFactory::Instance)
        EffectFactory::Instance->SetClear();
    BtnsFontColorActive = Color::White();
    BtnsFontColorBase = Color::Parse("#389EF8").value_or(Color::White());
    const std::vector<HubPanel*> panels = Panels();
    // Two passes on purpose: every panel knows its hub before the first OnHubCreate runs, so a
    // hook can already go through the hub to a panel that comes later in the list.
    for (HubPanel* p : panels)
        p->hub = this;
    for (HubPanel* p : panels)
        p->OnHubCreate();
    if (OptionLabelMemberUID)
        OptionLabelMemberUID->SetText(NumberFormat::Format(NetworkManager::Instance().UserData.memberUID, "0"));
    // The ranking and option windows are hidden here, after the creation hooks; the list in Start
    // does not contain them.
    if (BaseRank)
        BaseRank->SetActive(false);
    if (BaseOption)
        BaseOption->SetActive(false);
    if (mGuideManager)
        mGuideManager->Init();
    // The hub takes every back key the message popup leaves: its list ends with the quit question.
    backEntry_ = BackKeyDispatcher::Register(this, [this] {
        OnBackKey();
        return true;
    });
}

void MainScene::Start() {
    // Clears the screen so that exactly one tab base is visible afterwards: SetBtnState turns on
    // the main base, and BaseUI with it.
    for (Node* n : {BaseUI, BaseMain, BaseCharacter, BaseTraining, BaseShop, BaseGift, BaseEvent, BaseQuest, BaseBoss})
        if (n)
            n->SetActive(false);
    SetBtnState(BtnStateMain);

    const UserDatas& u = NetworkManager::Instance().UserData;
    MainTxtNickname->SetText(u.nickname);
    MainTxtBossLevel->SetText("Lv" + NumberFormat::Format(u.bossLevel, "0"));

    SetTicker(0, Ticker_Area_Main, Ticker_Root_Main, Ticker_Obj_Main, TICKER_SPEED);
    StartRoutine(InitTicker());

    SetBannerPos();
    if (BannerRoot)
        BannerRoot->anchoredPosition = _current_banner_pos;

    if (BoxRewardManager::RewardInfos && mBoxRewardManager) {
        // SetReward works on a local copy, so its argument stays valid even if RewardInfos is
        // replaced or emptied during the call.
        JsonValue reward = *BoxRewardManager::RewardInfos;
        mBoxRewardManager->SetReward(reward);
    }
    if (mRatePopup && RatePopup::ShouldAsk(u.memberGrade, LocalData::Instance().GetPlayCountForRate()))
        mRatePopup->SetPopup();
    if (!OnLoadSceneMessage.empty()) {
        std::string message = std::move(OnLoadSceneMessage);
        // A moved-from string has no guaranteed content, so it is cleared explicitly; otherwise
        // the message could appear again at the next start.
        OnLoadSceneMessage.clear();
        kit::ShowMessage(message);
    }
    // Comes last, so the panels find the main tab selected and any pending reward or message
    // already handed out.
    for (HubPanel* p : Panels())
        p->OnHubFirstFrame();
}

void MainScene::Update(float dt) {
    const UserDatas& u = NetworkManager::Instance().UserData;
    // The labels are copied from the user data every frame, so code that changes the balance does
    // not have to notify the hub.
    MainTxtGold->SetText(u.label_gold);
    MainTxtCash->SetText(u.label_cash);
    MainTxtPt->SetText(u.label_actionPoint);

    ScrollTicker(0, dt);

    // Most panels are stepped only while their base is active. The shop is the exception and gets
    // its frame on every tab.
    if (BaseMain->activeSelf() && mBoxSlotPanel)
        mBoxSlotPanel->OnHubFrame(dt);
    if (BaseBanner && BaseBanner->activeInHierarchy())
        UpdateBanner(dt);
    if (BaseTraining->activeSelf() && mTrainingPanel)
        mTrainingPanel->OnHubFrame(dt);
    if (mShopPanel)
        mShopPanel->OnHubFrame(dt);
    if (BaseBoss->activeSelf() && mBossListPopup)
        mBossListPopup->OnHubFrame(dt);
    if (BaseRank->activeSelf() && mRankingPopup)
        mRankingPopup->OnHubFrame(dt);
    if (BaseGift->activeSelf() && mGiftPanel)
        mGiftPanel->OnHubFrame(dt);

    TabBarStep();

    // A connect that ended without a room (refused, dropped) frees the battle button again.
    if (connectingBattle_) {
        using State = TcpManager::ConnectionState;
        const State state = TcpManager::Instance().GetState();
        if (state == State::Down || state == State::None)
            connectingBattle_ = false;
    }
}

// Saves both when focus is lost and when it returns, since the argument is ignored.
void MainScene::OnFocusChanged(bool) { SaveLocal(); }

// ---------------------------------------------------------------- tabs

Node* MainScene::GetTabBase(int _id) const {
    switch (_id) {
    case BtnStateMain: return BaseMain;
    case BtnStateCharacter: return BaseCharacter;
    case BtnStateTraining: return BaseTraining;
    case BtnStateShop: return BaseShop;
    case BtnStateGift: return BaseGift;
    // The null result makes SetBtnState leave the current tab untouched for an unknown id.
    default: return nullptr;
    }
}

void MainScene::RedrawCurrentTab() {
    int state = _current_state;
    // With -1 the call below gets past the check for the same tab, and since BaseCurrent still
    // points at that tab's base, the panel receives TabEntry::Forced. As a side effect
    // _before_state becomes -1 too.
    _current_state = -1;
    SetBtnState(state);
}

void MainScene::SetBtnState(int _id) {
    if (_id == _current_state) {
        // A mailbox whose list failed is asked again from where the player stands.
        if (_id == BtnStateGift && mailListFailed_ && !request_.busy())
            OpenMailbox();
        return;
    }
    Node* target = GetTabBase(_id);
    if (!target)
        return;
    // Worked out before BaseCurrent is changed, because it compares the old base with the new one.
    // Both conditions are needed: -1 alone only says that no tab is recorded.
    const TabEntry entry = (_current_state == -1 && BaseCurrent == target) ? TabEntry::Forced : TabEntry::Switched;
    if (BaseCurrent)
        BaseCurrent->SetActive(false);
    BaseCurrent = target;
    BaseCurrent->SetActive(true);
    // Training is the one tab that hides the common UI.
    BaseUI->SetActive(_id != BtnStateTraining);
    const bool onMain = _id == BtnStateMain;
    if (BtnStartBase)
        BtnStartBase->SetActive(onMain);
    if (BaseBanner)
        BaseBanner->SetActive(onMain);

    SoundManager* sound = &SoundManager::Ensure();
    // Only the main and training tabs choose music; the others keep what is playing.
    switch (_id) {
    case BtnStateMain:
        if (sound)
            sound->PlayBGM(sound->BGM_Main);
        // Done on every entry, because the equipment may have changed on the inventory tab.
        DressMainCharacters();
        if (mBoxSlotPanel)
            mBoxSlotPanel->OnTabShown(entry);
        break;
    case BtnStateCharacter:
        if (mInventoryPanel)
            mInventoryPanel->OnTabShown(entry);
        break;
    case BtnStateTraining:
        if (sound)
            sound->PlayBGM(sound->BGM_Training);
        if (mTrainingPanel)
            mTrainingPanel->OnTabShown(entry);
        break;
    case BtnStateShop:
        if (mShopPanel)
            mShopPanel->OnTabShown(entry);
        break;
    case BtnStateGift:
        // The request starts on each entry; the list is filled in later by SetGiftUIInfo when the
        // answer arrives.
        OpenMailbox();
        if (mGiftPanel)
            mGiftPanel->OnTabShown(entry);
        break;
    }
    // The state is written after the panel hooks, so during OnTabShown _current_state still holds
    // the previous tab, or -1 on a redraw. SetTutorialObj follows last because it looks at the
    // active bases and at the page the inventory has just chosen.
    _before_state = _current_state;
    _current_state = _id;
    SetTutorialObj();
}

void MainScene::DressMainCharacters() {
    const UserDatas& u = NetworkManager::Instance().UserData;
    for (ObjectCharacter* c : {MainCharacter, MainIconCharacter})
        if (c)
            c->SetCharacter(u.skinID, u.shirtsID, u.pantsID, u.faceID, u.hairID, u.headID, u.decoID);
}

void MainScene::OpenMailbox() {
    // The mail list and the coupon share request_, which is why SetBtnState asks busy() before
    // trying again. Both ways of failing end in OnMailListFailed, and only a successful answer
    // clears the flag, so pressing the open mailbox tab again repeats the request.
    request_.Send(
        "mail list",
        [](auto s, auto e, auto f) { NetworkManager::Instance().RequestMailList(std::move(s), std::move(e), std::move(f)); },
        HubRequests::MailList,
        [this](const JsonValue&) {
            mailListFailed_ = false;
            if (mGiftPanel)
                mGiftPanel->SetGiftUIInfo();
            if (mGuideManager)
                mGuideManager->SetGuide();
        },
        [this](int, const std::string&) { OnMailListFailed(); }, [this](const std::string&) { OnMailListFailed(); });
}

void MainScene::OnMailListFailed() {
    mailListFailed_ = true;
    if (mGiftPanel)
        mGiftPanel->SetGiftListFailed();
}

void MainScene::TabBarStep() {
    if (_current_state < 0 || _current_state >= static_cast<int>(Btns.size()))
        return;
    Node* selected = Btns[_current_state];
    // The selected tab's width doubles as the sign that the animation is over. A newly selected
    // tab is still narrow, which starts the movement again without a separate flag.
    if (selected->sizeDelta.x >= TAB_WIDTH_SELECTED)
        return;
    float x = TAB_BAR_LEFT;
    for (int i = 0; i < static_cast<int>(Btns.size()); ++i) {
        Node* tab = Btns[i];
        const bool on = i == _current_state;
        const float target = on ? TAB_WIDTH_SELECTED : TAB_WIDTH_BASE;
        tab->sizeDelta.x = Lerp(tab->sizeDelta.x, target, TAB_LERP);
        if (Node* icon = tab->Find("Icon")) {
            float s = Lerp(icon->localScale.x, on ? 1.f : 0.9f, TAB_LERP);
            icon->localScale = {s, s};
        }
        // Each tab begins where the one before it ends, using the widths of this frame, so the row
        // stays closed up while one tab grows and another shrinks.
        tab->anchoredPosition = {x, 0.f};
        x += tab->sizeDelta.x;
        if (Node* bg = tab->Find("BG"))
            if (Image* img = bg->GetComponent<Image>())
                img->color = Color(1.f, 1.f, 1.f,
                                   Lerp(img->color.a, (on ? 0.f : -1.f) + tab->sizeDelta.x / target, TAB_LERP));
        if (Node* l = tab->Find("Label"))
            if (Label* label = l->GetComponent<Label>())
                label->color = LerpColour(label->color, on ? BtnsFontColorActive : BtnsFontColorBase, TAB_LERP);
    }
    // Easing alone would not reach the target, so once the selected tab is within TAB_SNAP every
    // tab gets its exact final width, place and colours. That also satisfies the check at the top,
    // and later frames do no work.
    if (std::abs(selected->sizeDelta.x - TAB_WIDTH_SELECTED) <= TAB_SNAP) {
        x = TAB_BAR_LEFT;
        for (int i = 0; i < static_cast<int>(Btns.size()); ++i) {
            Node* tab = Btns[i];
            const bool on = i == _current_state;
            tab->sizeDelta.x = on ? TAB_WIDTH_SELECTED : TAB_WIDTH_BASE;
            if (Node* icon = tab->Find("Icon"))
                icon->localScale = on ? Vector2{1.f, 1.f} : Vector2{0.9f, 0.9f};
            tab->anchoredPosition = {x, 0.f};
            x += tab->sizeDelta.x;
            if (Node* bg = tab->Find("BG"))
                if (Image* img = bg->GetComponent<Image>())
                    img->color = Color(1.f, 1.f, 1.f, on ? 1.f : 0.f);
            if (Node* l = tab->Find("Label"))
                if (Label* label = l->GetComponent<Label>())
                    label->color = on ? BtnsFontColorActive : BtnsFontColorBase;
        }
    }
}

// ---------------------------------------------------------------- back key

void MainScene::OnBackKey() {
    // During the tutorial the key does nothing, so the player cannot leave the guided steps with
    // it.
    if (NetworkManager::Instance().UserData.isOnTutorial())
        return;
    // The rating popup is answered with its buttons only. An open message popup has taken the
    // key already: its own entry sits above the hub's.
    if (mRatePopup && mRatePopup->isOnPopup())
        return;
    if (mPackagePopup && mPackagePopup->OnBackKey())
        return;
    // Away from the main tab, only the inventory and training panels are offered the key, to close
    // something of their own. If they decline, or on another tab, the key leads back to the main
    // tab, so the quit question can only come up from there.
    if (!BaseMain->activeSelf()) {
        HubPanel* tab = nullptr;
        if (BaseCharacter->activeSelf())
            tab = mInventoryPanel;
        else if (BaseTraining->activeSelf())
            tab = mTrainingPanel;
        if (!tab || !tab->OnBackKey())
            SetBtnState(BtnStateMain);
        return;
    }
    // The first one that takes the key ends the search, so one press closes one thing. The order
    // decides which goes first when several are open.
    for (HubPanel* p : std::initializer_list<HubPanel*>{mBoxSlotPanel, mQuestPopup, mBossListPopup, mRankingPopup})
        if (p && p->OnBackKey())
            return;
    if (BaseOption->activeSelf()) {
        SetOffOptionUI();
        return;
    }
    if (mBoxRewardManager && mBoxRewardManager->OnBackKey())
        return;
    if (mDialogManager && mDialogManager->OnBackKey())
        return;
    // Reached only when nothing on the main tab wanted the key.
    if (PopupManager* pm = PopupManager::Instance)
        pm->SetPopup(TEXT_QUIT, [] { Application::Quit(); }, false, "", "");
}

// ---------------------------------------------------------------- options

void MainScene::SetOnOptionUI() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    // The buttons are matched to the sound settings before the window appears, so it does not open
    // with old states.
    RedrawOptionToggles();
    BaseOption->SetActive(true);
}

void MainScene::SetOffOptionUI() {
    // Ends text entry first, so the coupon field does not keep the input once its window is
    // hidden.
    if (OptionInputCoupon)
        OptionInputCoupon->DeactivateInputField();
    BaseOption->SetActive(false);
}

void MainScene::RedrawOptionToggles() {
    const bool bgm = SoundManager::isOnBGM();
    const bool sfx = SoundManager::isOnEffect();
    // Of each pair exactly one button is visible, and it shows the current setting.
    OptionBtnBGMOn->SetActive(bgm);
    OptionBtnBGMOff->SetActive(!bgm);
    OptionBtnEffectOn->SetActive(sfx);
    OptionBtnEffectOff->SetActive(!sfx);
}

void MainScene::SetOptionBGM() {
    SoundManager& s = SoundManager::Ensure();
    s.SetBGM(!SoundManager::isOnBGM());
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    RedrawOptionToggles();
}

void MainScene::SetOptionSFX() {
    SoundManager& s = SoundManager::Ensure();
    // The setting is flipped before the click sound, so the click is played under the new setting.
    s.SetEffect(!SoundManager::isOnEffect());
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    RedrawOptionToggles();
}

void MainScene::SetOptionLink1() { kit::PlayEffect(&SoundManager::EFFECT_BUTTON); }

void MainScene::SetOptionLink2() {
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    kit::ShowMessage(TEXT_NOT_READY);
}

void MainScene::SetOptionSendCoupon() {
    if (!OptionInputCoupon || OptionInputCoupon->text().empty())
        return;
    kit::PlayEffect(&SoundManager::EFFECT_BUTTON);
    // Copied and captured by value, because the request must not depend on the field, which may be
    // edited or closed in the meantime.
    std::string coupon = OptionInputCoupon->text();
    request_.Send(
        "coupon",
        [coupon](auto s, auto e, auto f) {
            NetworkManager::Instance().RequestActiveCoupon(coupon, std::move(s), std::move(e), std::move(f));
        },
        HubRequests::ActiveCoupon,
        [this](const JsonValue& answer) {
            // The text comes from the answer itself. SetGuide then refreshes the hint markers, as
            // it does after the mail list.
            kit::ShowMessage(answer.GetText("resultMessage"));
            if (mGuideManager)
                mGuideManager->SetGuide();
        });
}

// ---------------------------------------------------------------- battle

void MainScene::StartBattle() {
    // One connect at a time: a second press while the first is under way sends nothing.
    using State = TcpManager::ConnectionState;
    TcpManager& tcp = TcpManager::Instance();
    const State state = tcp.GetState();
    if (connectingBattle_ || state == State::Connecting || state == State::Connected || state == State::Disconnecting)
        return;
    kit::PlayEffect(&SoundManager::EFFECT_HERO_SP);
    // Set before the call: if socketConnect reported a failure at once through showMessage,
    // setting the flag afterwards would undo that hook's reset.
    connectingBattle_ = true;
    tcp.socketConnect();
}

void MainScene::StartTCP() { LeaveHubFor("BattleScene"); }

void MainScene::LeaveHubFor(const std::string& scene) {
    // Saving and the leave hooks come before LoadScene, while the panels and their data still
    // exist.
    SaveLocal();
    for (HubPanel* p : Panels())
        p->OnHubLeave();
    SceneManager::LoadScene(scene);
}

void MainScene::PlaySoundEffect(const AudioClip* _effect) { kit::PlayEffect(_effect); }

// ---------------------------------------------------------------- quest icons and hint markers

void MainScene::SetQuestNotificate() {
    if (mQuestPopup)
        mQuestPopup->SetQuestNotificate();
}

void MainScene::SetOffTutorialObj() {
    for (Node* n : TutorialObjs)
        if (n)
            n->SetActive(false);
}

void MainScene::SetTutorialObj() {
    if (!NetworkManager::Instance().UserData.isOnTutorial())
        return;
    // All markers go off first, so at most one is visible. An empty quest therefore leaves none
    // on.
    SetOffTutorialObj();
    const QuestData& quest = NetworkManager::Instance().mQuestData;
    if (quest.isEmpty())
        return;
    const bool questOpen = BaseQuest && BaseQuest->activeSelf();
    const bool dialogue = mDialogManager && mDialogManager->isOnDilaog();
    int marker = -1;
    switch (quest.State()) {
    // The first marker belongs to the quest window and is shown only while that is open.
    case QuestData::QUEST_STATE_NOT_STARTED:
        if (questOpen)
            marker = 0;
        break;
    case QuestData::QUEST_STATE_PROGRESS:
        if (BaseCharacter->activeSelf())
            marker = (mInventoryPanel && mInventoryPanel->InventoryCurrentType == 6) ? 3 : 2;
        else
            marker = 1;
        break;
    case QuestData::QUEST_STATE_COMPLETED:
        if (BaseMain->activeSelf())
            marker = dialogue ? (questOpen ? 6 : -1) : 5;
        else
            marker = 4;
        break;
    default: break;
    }
    // A list that is too short or has an empty entry just shows no marker.
    if (marker >= 0 && marker < static_cast<int>(TutorialObjs.size()) && TutorialObjs[marker])
        TutorialObjs[marker]->SetActive(true);
}

} // namespace hero
