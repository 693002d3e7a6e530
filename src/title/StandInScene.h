#pragma once
#include <string>

#include "kit/ScreenRequest.h"
#include "platform/engine/Behaviour.h"

namespace hero {

class Label;
class Node;

// What "MainScene" and "TutorialScene" show until those scenes exist: the player's hero,
// nickname and currencies, the first store product ("BtnBuyCash") and, in the tutorial, a way on
// to the hub ("BtnCompleteTutorial").
class StandInScene : public Behaviour {
public:
    static constexpr const char* MAIN_SCENE = "MainScene";
    static constexpr const char* TUTORIAL_SCENE = "TutorialScene";
    static constexpr const char* TEXT_PURCHASED = "아이템 구입 완료!";
    static constexpr const char* TEXT_PURCHASE_FAILED = "문제가 생겼을 경우 카페로 문의해주세요.";

    static void Build(Node& root, const std::string& sceneName);

    std::string sceneName;
    Label* LabelNickname = nullptr;
    Label* LabelGold = nullptr;
    Label* LabelCash = nullptr;
    Label* LabelActionPoint = nullptr;
    Label* LabelPrice = nullptr;

    void Refresh();
    void BuyFirstProduct();
    void CompleteTutorial();

protected:
    void Start() override;
    void Update(float dt) override;

private:
    bool busy_ = false;
    ScreenRequest request_{this};
};

} // namespace hero
