/*
 * Builds a plain hub or tutorial screen in code and then runs it. Build lays out the nodes,
 * attaches the behaviour and binds its labels; Start picks the music and fills the labels from the
 * user data held by NetworkManager, and Update keeps looking for the store price until one is
 * shown. A purchase goes through BillingManager, with busy_ held from the press until one of four
 * callbacks reports how it ended. Finishing the tutorial sends a request, and its success loads
 * the hub scene.
 */
#include "title/StandInScene.h"

#include "kit/ScreenRequest.h"
#include "platform/engine/BehaviourRef.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/SceneManager.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/UIFactory.h"
#include "protocol/NetworkManager.h"
#include "services/BillingManager.h"
#include "services/SoundManager.h"
#include "tables/ShopDB.h"
#include "kit/PopupManager.h"

namespace hero {

namespace {
// Shared by the price lookup and the purchase, so that the price shown belongs to the product
// bought. The result is empty when the cash shop table has no rows.
std::string FirstProductKey() {
    const auto& cash = ShopDB::Instance().ShopCash;
    return cash.empty() ? std::string() : cash.front().itemKey;
}
} // namespace

void StandInScene::Build(Node& root, const std::string& sceneName) {
    Node* r = &root;
    bool tutorial = sceneName == TUTORIAL_SCENE;
    Image* bg = UIFactory::Picture(r, "Background", tutorial ? "UI/Battle/game_bg_2" : "UI/Battle/game_bg_1", {},
                                   {720.f, 1280.f});
    // Anchors in opposite corners with no extra size stretch the picture over its parent, whatever
    // size was passed above.
    bg->node->anchorMin = {0.f, 0.f};
    bg->node->anchorMax = {1.f, 1.f};
    bg->node->sizeDelta = {0.f, 0.f};
    Label* heading = UIFactory::Text(r, "LabelScene", tutorial ? "훈련장" : "본부", {0.f, 540.f}, {680.f, 80.f}, 52,
                                     Color::White());
    heading->fontStyle = FontStyle::Bold;

    // sceneName is set here because Start reads it to choose the music.
    auto* s = Node::Create(sceneName, r)->AddComponent<StandInScene>();
    s->sceneName = sceneName;
    s->LabelNickname = UIFactory::Text(r, "LabelNickname", "", {0.f, 440.f}, {680.f, 60.f}, 40, Color::White());
    Node* bar = UIFactory::Box(r, "Currencies", {0.f, 340.f}, {680.f, 70.f});
    // x is the middle of one currency column. For x = -220 the icon is placed at -290 and the text
    // box at -180.
    auto currency = [bar](const char* name, const char* icon, float x) {
        UIFactory::Picture(bar, std::string(name) + "Icon", icon, {x - 70.f, 0.f}, {56.f, 56.f});
        return UIFactory::Text(bar, name, "", {x + 40.f, 0.f}, {130.f, 60.f}, 30, Color::White(),
                               TextAnchor::MiddleLeft);
    };
    s->LabelGold = currency("LabelGold", "UI/Common/icon_gold", -220.f);
    s->LabelCash = currency("LabelCash", "UI/Common/icon_cash", 0.f);
    s->LabelActionPoint = currency("LabelActionPoint", "UI/Common/icon_pt", 220.f);

    Node* heroBase = UIFactory::Box(r, "HeroBase", {0.f, -250.f}, {10.f, 10.f});
    ObjectCharacter* hero = ObjectCharacter::CreateFigure(heroBase, "Character", {0.f, 0.f}, 1.5f);
    // The figure is dressed once, here; Refresh rewrites only the labels.
    const UserDatas& u = NetworkManager::Instance().UserData;
    hero->SetCharacter(u.skinID, u.shirtsID, u.pantsID, u.faceID, u.hairID, u.headID, u.decoID);

    Button* buy = UIFactory::TextButton(r, "BtnBuyCash", "UI/Common/button_blue", "보석 구입", {-160.f, -420.f},
                                        {280.f, 100.f}, 34, [s] { s->BuyFirstProduct(); });
    // Left empty on purpose: Update takes an empty text as the sign that the price is still to be
    // found.
    s->LabelPrice = UIFactory::Text(buy->node, "Price", "", {0.f, -70.f}, {280.f, 40.f}, 24, Color::White());
    if (tutorial)
        UIFactory::TextButton(r, "BtnCompleteTutorial", "UI/Common/button_yellow", "훈련 완료", {160.f, -420.f},
                              {280.f, 100.f}, 34, [s] { s->CompleteTutorial(); });
    PopupManager::Create(r);
}

void StandInScene::Start() {
    SoundManager& sound = SoundManager::Ensure();
    sound.PlayBGM(sceneName == TUTORIAL_SCENE ? sound.BGM_Training : sound.BGM_Main);
    Refresh();
}

void StandInScene::Update(float) {
    // Prices arrive once the store has started.
    if (LabelPrice && LabelPrice->text().empty()) {
        // The store may not exist yet, or its list may not hold the product yet. Either way the
        // label stays empty and the next frame tries again; once it has text, the lookup is no
        // longer made.
        if (BillingManager* m = BillingManager::Current()) {
            auto it = m->InfoList.find(FirstProductKey());
            if (it != m->InfoList.end())
                LabelPrice->SetText(it->second.PriceDisplay());
        }
    }
}

void StandInScene::Refresh() {
    const UserDatas& u = NetworkManager::Instance().UserData;
    // The name was typed by a player, so it is shown as typed and not read as markup.
    LabelNickname->SetText(u.nickname, TextMode::AsTyped);
    LabelGold->SetText(u.label_gold);
    LabelCash->SetText(u.label_cash);
    LabelActionPoint->SetText(u.label_actionPoint);
}

// A press during a running purchase is dropped. Each of the four callbacks clears busy_ before it
// does anything else, so the button works again after every outcome.
void StandInScene::BuyFirstProduct() {
    if (busy_)
        return;
    std::string key = FirstProductKey();
    PopupManager* pm = PopupManager::Instance;
    // Tested before busy_ is set: no purchase starts on this path, so no callback would come to
    // clear the flag.
    if (key.empty()) {
        pm->SetPopup(TEXT_PURCHASE_FAILED, nullptr, false, "", "");
        return;
    }
    busy_ = true;
    if (SoundManager::Instance)
        SoundManager::Instance->PlayEffects(SoundManager::Instance->EFFECT_BUTTON);
    pm->SetPopupWait();
    // The store can answer after the scene has gone. The callbacks therefore hold this reference
    // instead of a plain pointer and do nothing when Get() returns null.
    BehaviourRef<StandInScene> self(this);
    auto alive = [self]() -> StandInScene* { return self.Get(); };
    BillingManager::Instance().Purchase(
        key,
        [alive](const JsonValue&) {
            if (StandInScene* s = alive()) {
                s->busy_ = false;
                // The labels hold copies of the user data, so they must be filled again to show
                // what the purchase changed.
                s->Refresh();
                PopupManager::Instance->SetPopup(TEXT_PURCHASED, nullptr, false, "", "");
                if (SoundManager::Instance)
                    SoundManager::Instance->PlayEffects(SoundManager::Instance->EFFECT_USE_PRODUCT);
            }
        },
        [alive](int, const std::string& message) {
            if (StandInScene* s = alive()) {
                s->busy_ = false;
                // An error answer has a message that ErrorText turns into display text; the next
                // callback ignores its reason and shows the fixed failure text.
                PopupManager::Instance->SetPopup(ScreenRequest::ErrorText(ScreenRequest::Handling::Standard, message),
                                                 nullptr, false, "", "", TextMode::AsTyped);
            }
        },
        [alive](const std::string&) {
            if (StandInScene* s = alive()) {
                s->busy_ = false;
                PopupManager::Instance->SetPopup(TEXT_PURCHASE_FAILED, nullptr, false, "", "");
            }
        },
        [alive] {
            // This outcome has nothing to tell the player, so the wait popup is simply taken away.
            if (StandInScene* s = alive()) {
                s->busy_ = false;
                PopupManager::Instance->SetOffPopup();
            }
        });
}

// The hub loads only from the success callback. No handler is passed for an error or a failure, so
// those are left to request_ under its default options.
void StandInScene::CompleteTutorial() {
    request_.Send(
        "StandInScene: tutorial done",
        [](auto ok, auto err, auto fail) { NetworkManager::Instance().RequestCompleteTutorial(ok, err, fail); }, {},
        [](const JsonValue&) { SceneManager::LoadScene(MAIN_SCENE); });
}

} // namespace hero
