#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/ScreenRequest.h"
#include "platform/engine/BackKeyDispatcher.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Vector2.h"
#include "platform/json/Json.h"
#include "hub/HubPanel.h"

namespace hero {

class BossListPopup;
class BoxRewardManager;
class BoxSlotPanel;
class Camera;
class DialogManager;
class GiftPanel;
class GuideManager;
class Image;
class InputField;
class InventoryPanel;
class Label;
class Node;
class ObjectCharacter;
class PackagePopup;
class PopupManager;
class QuestPopup;
class RankingPopup;
class RatePopup;
class ShopPanel;
class TrainingPanel;
struct AudioClip;

// The hub scene's controller ("MainScene"): owns every hub panel, wires them on creation, runs the
// first frame and the every-frame order, the bottom tab bar, the top bar, the back key, the news
// ticker, the banner carousel, the options popup and the hand-over to a battle.
class MainScene : public Behaviour, public SceneInstance<MainScene> {
public:
    static constexpr const char* SCENE_NAME = "MainScene";

    static constexpr int BtnStateMain = 0;
    static constexpr int BtnStateCharacter = 1;
    static constexpr int BtnStateTraining = 2;
    static constexpr int BtnStateShop = 3;
    static constexpr int BtnStateGift = 4;
    static constexpr int TAB_COUNT = 5;

    // Tab bar geometry (UI units) and easing.
    static constexpr float TAB_WIDTH_SELECTED = 132.f;
    static constexpr float TAB_WIDTH_BASE = 102.f;
    static constexpr float TAB_BAR_LEFT = -270.f;
    static constexpr float TAB_LERP = 0.3f;
    static constexpr float TAB_SNAP = 0.05f;

    // Ticker and carousel.
    static constexpr float TICKER_SPEED = 100.f;
    static constexpr float TICKER_GAP = 50.f;
    static constexpr float BANNER_ADVANCE_SECONDS = 5.f;
    static constexpr float BANNER_GLIDE = 0.1f;
    static constexpr float BANNER_SNAP = 0.05f;
    static constexpr float BANNER_TAP_SECONDS = 0.2f;
    static constexpr float BANNER_TAP_SLOP = 15.f;
    static constexpr float BANNER_SWIPE = 158.f;

    static constexpr const char* TEXT_QUIT = "진짜 갈려고??";
    static constexpr const char* TEXT_NOT_READY = "준비중입니다.";

    // The live hub, or null while no hub scene is loaded.
    // Shown once in the message popup on the next first frame of a hub.
    static inline std::string OnLoadSceneMessage;

    // Builds the hub into a fresh scene root: the layout, every panel, the dialogue and guide
    // layers, the message popup, and the controller (whose creation steps run at once).
    static MainScene* Build(Node& root);
    // Registers "MainScene" and installs the hooks the protocol layer and the battle client call.
    static void Register();

    // ---- panel roots ----
    Node* BaseUI = nullptr;
    Node* BaseMain = nullptr;
    Node* BaseCharacter = nullptr;
    Node* BaseTraining = nullptr;
    Node* BaseShop = nullptr;
    Node* BaseGift = nullptr;
    Node* BaseEvent = nullptr;
    Node* BaseQuest = nullptr;
    Node* BaseBoss = nullptr;
    Node* BaseRank = nullptr;
    Node* BaseOption = nullptr;
    Node* BaseCurrent = nullptr;

    // ---- top bar and main panel ----
    Label* MainTxtNickname = nullptr;
    Label* MainTxtGold = nullptr;
    Label* MainTxtCash = nullptr;
    Label* MainTxtPt = nullptr;
    Label* MainTxtBossLevel = nullptr;
    ObjectCharacter* MainCharacter = nullptr;
    ObjectCharacter* MainIconCharacter = nullptr;
    Node* BoxArea = nullptr;
    Node* BuffArea = nullptr;
    Node* BtnStartBase = nullptr;
    Node* BaseBanner = nullptr;

    // ---- bottom tab bar ----
    std::vector<Node*> Btns;
    Color BtnsFontColorActive = Color::White();
    Color BtnsFontColorBase = Color::White();

    // ---- options ----
    Label* OptionLabelMemberUID = nullptr;
    InputField* OptionInputCoupon = nullptr;
    Node* OptionBtnBGMOn = nullptr;
    Node* OptionBtnBGMOff = nullptr;
    Node* OptionBtnEffectOn = nullptr;
    Node* OptionBtnEffectOff = nullptr;

    // ---- hint markers (indexes 0 to 6) ----
    std::vector<Node*> TutorialObjs;

    Node* mCanvas = nullptr;
    // Null: the engine's UI camera.
    const Camera* mCamera = nullptr;

    // ---- news ticker, by lane ----
    Node* Ticker_Area_Main = nullptr;
    Node* Ticker_Root_Main = nullptr;
    Label* Ticker_Obj_Main = nullptr;
    std::map<int, Node*> Ticker_Area;
    std::map<int, Node*> Ticker_Root;
    std::map<int, Label*> Ticker_Obj;
    std::map<int, std::vector<Label*>> Ticker_Tickers;
    std::map<int, int> Ticker_Idx;
    std::map<int, float> Ticker_MaxLength;
    std::map<int, float> Ticker_Speed;

    // ---- banner carousel ----
    Node* BannerArea = nullptr;
    Node* BannerRoot = nullptr;
    std::vector<Node*> BannerIcons;
    int _current_banner_id = 0;
    int _max_banner_id = 4;
    float _banner_timer = 0.f;
    float _banner_depth = 476.f;
    Vector2 _current_banner_pos{476.f, 0.f};
    float scroll_banner_root = 0.f;
    float scroll_banner = 0.f;
    bool scroll_banner_isbuttondown = false;
    float scroll_banner_buttondowntimer = 0.f;
    bool scroll_banner_isscroll = false;

    // ---- panels (owned by their roots) ----
    TrainingPanel* mTrainingPanel = nullptr;
    InventoryPanel* mInventoryPanel = nullptr;
    ShopPanel* mShopPanel = nullptr;
    BoxSlotPanel* mBoxSlotPanel = nullptr;
    QuestPopup* mQuestPopup = nullptr;
    BossListPopup* mBossListPopup = nullptr;
    RankingPopup* mRankingPopup = nullptr;
    GiftPanel* mGiftPanel = nullptr;
    RatePopup* mRatePopup = nullptr;
    PackagePopup* mPackagePopup = nullptr;
    BoxRewardManager* mBoxRewardManager = nullptr;
    DialogManager* mDialogManager = nullptr;
    GuideManager* mGuideManager = nullptr;
    PopupManager* mPopupManager = nullptr;

    int _current_state = -1;
    int _before_state = -1;

    // ---- operations ----
    void SetBtnState(int _id);
    // Sets `_current_state` to -1 and switches to the tab again: a full redraw of it.
    void RedrawCurrentTab();
    void SetOnOptionUI();
    void SetOffOptionUI();
    void SetOptionBGM();
    void SetOptionSFX();
    void SetOptionLink1();
    void SetOptionLink2();
    void SetOptionSendCoupon();
    void StartBattle();
    void StartTCP();
    // Saves the local data, tells every panel the hub is being left, and loads `scene`.
    void LeaveHubFor(const std::string& scene);
    void PlaySoundEffect(const AudioClip* _effect);
    void SetQuestNotificate();
    void SetTutorialObj();
    void SetOffTutorialObj();
    // Dresses MainCharacter and MainIconCharacter in the profile's equipment.
    void DressMainCharacters();
    // The panel root of a tab state, or null.
    Node* GetTabBase(int _id) const;

    // Ticker.
    Routine InitTicker();
    Routine InitTiker(int _key);
    void SetTicker(int _key, Node* _area, Node* _root, Label* _obj, float _speed);
    void ScrollTicker(int _key, float dt);

    // Banner carousel.
    void ScrollBannerNodes();
    void SetBannerPos();
    void UpdateBanner(float dt);
    // Distance the strip jumps when the page wraps between the last and the first page: a whole
    // cycle of pages. The strip carries a copy of the last page before the first and of the first
    // after the last, so the jump shows the same picture and the glide goes on across the wrap.
    float BannerWrapDistance() const { return _banner_depth * static_cast<float>(_max_banner_id + 1); }

    // The back key's priority list (the hub's entry of the back-key dispatcher; the message popup
    // takes the key first while it is open). Public so tests can run it without a key event.
    void OnBackKey();
    // Whether a battle connect is under way (the battle button then does nothing).
    bool isConnectingBattle() const { return connectingBattle_; }

    // Whether a hub request (mailbox list, coupon) is outstanding.
    bool isRequestBusy() const { return request_.busy(); }

protected:
    void Awake() override;
    void Start() override;
    void Update(float dt) override;
    void OnFocusChanged(bool focused) override;
    void OnDestroy() override;

private:
    void Create();
    void TabBarStep();
    bool isBannerBlocked() const;
    void RedrawOptionToggles();
    void OpenMailbox();
    void OnMailListFailed();
    bool mailListFailed_ = false;
    std::vector<HubPanel*> Panels() const;
    ScreenRequest request_{this};
    BackKeyDispatcher::EntryId backEntry_ = 0;
    bool connectingBattle_ = false;
    bool created_ = false;
};

} // namespace hero
