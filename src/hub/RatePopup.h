#pragma once
#include <string>
#include <vector>

#include "hub/HubPanel.h"
#include "platform/engine/SceneInstance.h"

namespace hero {

class Button;
class Image;
class Node;
struct Sprite;

// Controller of the rating popup.
// Its layout is built by Build (in RatePopupLayout.cpp) under the root the hub
// frame made for it ("BaseRate").
// Opened by the first frame when memberGrade <= 2 and the play count is exactly 6; while it is open
// the back key does nothing (isOnPopup).
class RatePopup : public HubPanel, public SceneInstance<RatePopup> {
public:
    static constexpr const char* ROOT_NAME = "BaseRate";
    static constexpr int STAR_COUNT = 5;
    static constexpr int PLAY_COUNT_TO_ASK = 6;
    static constexpr int GOOD_RATE = 4;
    static constexpr const char* TEXT_THANKS = "소중한 의견 감사합니다.";


    // Fills `root` with the panel's widgets and attaches the controller to it.
    static RatePopup* Build(Node* root);

    // Whether a hub start asks for a rating: a young account at exactly the asking play count.
    static bool ShouldAsk(int memberGrade, int playCount) {
        return memberGrade <= 2 && playCount == PLAY_COUNT_TO_ASK;
    }

    Node* Root = nullptr;
    Node* PopupBase = nullptr;
    std::vector<Image*> ImgRateBtns;
    const Sprite* SpriteRateActive = nullptr;
    const Sprite* SpriteRateInactive = nullptr;
    Button* BtnRateConfirm = nullptr;
    int _current_rate = 0;

    bool isOnPopup() const override;

    void SetPopup();
    void SetRate(int _rate);
    void SetRateConfirm();
    void SetOffPopup();

protected:
    void Awake() override;
    void OnDestroy() override;
};

} // namespace hero
