#pragma once
#include "hub/HubPanel.h"

namespace hero {

class Node;

// Controller of the quest popup (BaseQuest).
// Its layout is built by Build (in QuestPopupLayout.cpp) under the root the hub
// frame made for it ("BaseQuest").
// Hooks: OnHubCreate = creation step 7 (parts, two buttons, reward nodes, SetQuestNotificate());
// OnBackKey = SetOffQuestUI() when open; isOnPopup = BaseQuest shown.
class QuestPopup : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseQuest";

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static QuestPopup* Build(Node* root);

    Node* Root = nullptr;

    bool isOnPopup() const override;

    void SetQuestNotificate();
    void SetOnQuestUI();
    void SetQuestInfo();
    void SetOffQuestUI();
};

} // namespace hero
