#pragma once
#include <string>
#include <vector>

#include "hub/HubPanel.h"
#include "kit/ScreenRequest.h"
#include "platform/engine/Vector2.h"

namespace hero {

class Button;
class Image;
class Label;
class Node;
class ObjectCharacter;
class QuestData;

// What the quest popup offers in each quest state.
struct QuestStateRule {
    enum class Ok { Hide, Start, End };
    bool showOK = true;
    bool showMove = false;
    // Opening plays the quest's dialogue first (start or completion script).
    bool playsDialogue = false;
    // The message shown is the after-completion one.
    bool messageAfter = false;
    Ok ok = Ok::Hide;

    static QuestStateRule For(int state);
};

// Controller of the quest popup (BaseQuest).
// Its layout is built by Build (in QuestPopupLayout.cpp) under the root the hub
// frame made for it ("BaseQuest").
// Hooks: OnHubCreate = parts, two buttons, reward nodes, SetQuestNotificate();
// OnBackKey = SetOffQuestUI() when open; isOnPopup = BaseQuest shown.
class QuestPopup : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseQuest";
    static constexpr float REWARD_STEP = 82.f;

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static QuestPopup* Build(Node* root);

    Node* Root = nullptr;
    Label* QuestLabelTitle = nullptr;
    Label* QuestLabelMessage = nullptr;
    Label* QuestLabelDesc = nullptr;
    Image* QuestImgProgressGauge = nullptr;
    Label* QuestLabelProgress = nullptr;
    Image* QuestImgCharacter = nullptr;
    ObjectCharacter* QuestObjCharacter = nullptr;
    Button* QuestBtnConfirm = nullptr;
    Button* QuestBtnMove = nullptr;
    std::vector<Node*> QuestRewardNodes;
    Node* QuestIconNotificateReady = nullptr;
    Node* QuestIconNotificateComplete = nullptr;

    void OnHubCreate() override;
    bool OnBackKey() override;
    bool isOnPopup() const override;

    void SetQuestNotificate();
    void SetOnQuestUI();
    void SetQuestInfo();
    void SetOffQuestUI();
    void OnQuestConfirm();
    void OnQuestMove();

    // The gauge's fill for a progress; a quest without a goal is full once completed.
    static float GaugeFill(int progress, int progressMax, int state);
    // Where reward node i of c sits: a centred row.
    static Vector2 RewardPos(int i, int c) { return {41.f - 41.f * c + REWARD_STEP * i, 0.f}; }

private:
    void ShowPopup();
    void SendQuest(bool start);
    ScreenRequest request_{this};
};

} // namespace hero
