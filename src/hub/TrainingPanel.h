#pragma once
#include "hub/HubPanel.h"

namespace hero {

class Node;

// Controller of the training tab (BaseTraining).
// Its layout is built by Build (in TrainingPanelLayout.cpp) under the root the hub
// frame made for it ("BaseTraining").
// Hooks: first frame = TrainingPlayer.Init() and SetEnemy(Enemy); OnTabShown = play BGM_Training,
// dress the training hero and TrainingHealthResetCharacter, TrainingPlayer.SetClear(), SetTrainingInfo();
// OnHubFrame = the training input and gauges (only while the panel is shown); OnBackKey = close the
// health reset popup if open, else SetExitTraining() (always returns true); OnHubLeave = TrainingPlayer.SetClear().
class TrainingPanel : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseTraining";

    // Fills `root` with the panel's widgets and attaches the controller to it.
    static TrainingPanel* Build(Node* root);

    Node* Root = nullptr;

    void SetTrainingInfo();
    void OnTrainingInput();
    void SetTrainingInfoCurrentState();
    void SetTrainingHealthLabel();
    void SetTrainingTargetChange();
    void SetTrainingHealthResetPopup();
    void SetTrainingHealthReset();
    void SetExitTraining();
};

} // namespace hero
