#pragma once
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneInstance.h"

namespace hero {

class Node;

// The hub's hint layer: markers on tabs, slots and buttons pointing to what can be done now.
// It keeps no state but `_onGameStart`; SetGuide recomputes every marker from the player state.
// Panels put their own markers into the lists below while their layout is built (the frame
// creates the guide layer first); a missing marker is skipped.
class GuideManager : public Behaviour, public SceneInstance<GuideManager> {
public:
    // True until the first hub of the process has made its guide layer.
    static inline bool _onGameStart = true;

    Node* GuideBottomMain = nullptr;
    Node* GuideBottomCharacter = nullptr;
    Node* GuideBottomTraining = nullptr;
    Node* GuideBottomShop = nullptr;
    Node* GuideBottomGift = nullptr;
    Node* GuideMainBoard = nullptr;
    Node* GuideMainBattle = nullptr;
    Node* GuideMainBoxToBuff = nullptr;
    Node* GuideMainBuffToBox = nullptr;
    std::vector<Node*> GuideMainBox;   // one per box slot, in slot order
    std::vector<Node*> GuideMainBuff;  // one per bonus slot; the fourth is the fire slot
    Node* GuideCharacterEquipSell = nullptr;
    std::vector<Node*> GuideShopBuff;
    Node* GuideShopBuffBtn = nullptr;
    std::vector<Node*> GuideShopUpgrade;

    // Makes the layer the current one, shows GuideMainBoard on the first hub of the process only,
    // then SetGuide(). The frame calls it once every panel has added its markers.
    void Init();
    void SetGuide();
    void SetGuideBuffSpinBtn(int _slot);

    static constexpr int FIRE_SLOT = 3;

protected:
    void OnDestroy() override;
};

} // namespace hero
