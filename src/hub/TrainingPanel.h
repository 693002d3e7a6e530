#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hub/HubPanel.h"
#include "hub/TrainingRules.h"
#include "kit/ScreenRequest.h"
#include "platform/engine/Vector2.h"

namespace hero {

class Animator;
class BattlePlayer;
class Button;
class Image;
class Label;
class Node;
class ObjectCharacter;
class ObjectEnemy;

// Controller of the training tab (BaseTraining): the hero in seat 0 of a combatant row strikes a
// training robot; landed hits fill the bout's gauge; a full gauge plays the gains the server
// announced, tells the server, and brings in the next robot. Training health can be restored
// after a rewarded video.
//
// A bout is open (taps count), ending (the finish request is out: taps, leaving and the health
// reset wait), or changing (the next robot comes in); an error or a failed answer reopens it with
// the progress kept, so the next landed hit ends it again. What the bout added to the visit's
// totals is taken back then, so a retried bout counts once.
class TrainingPanel : public HubPanel {
public:
    static constexpr const char* ROOT_NAME = "BaseTraining";

    // Target kinds in the order of the display objects below.
    static constexpr std::array<int, 5> ROBOT_TYPES = {0, 1, 7, 8, 9};
    static constexpr std::array<const char*, 5> ROBOT_NAMES = {"Normal", "Gold", "Cash", "Money", "Pt"};

    static constexpr float GAUGE_LERP = 0.1f;
    static constexpr float TARGET_CHANGE_DELAY = 0.5f;
    static constexpr float TRAINING_RESUME_DELAY = 2.5f;
    static constexpr float GAIN_FORCE = 150.f;
    static constexpr float ALL_STEP_MIN = 0.01f;
    static constexpr float ALL_STEP_MAX = 0.05f;

    static constexpr const char* TEXT_HEALTH_RESET = "체력이 회복되었습니다!";

    // Fills `root` with the panel's widgets and attaches the controller to it (TrainingPanelLayout.cpp).
    static TrainingPanel* Build(Node* root);

    Node* Root = nullptr;

    // ---- scene content ----
    BattlePlayer* TrainingPlayer = nullptr;
    Node* TrainingInputArea = nullptr;
    Node* TrainingInfoBase = nullptr;
    Image* TrainingInfoGauge = nullptr;
    Image* TrainingInfoGaugeHealth = nullptr;
    Label* TrainingInfoHealthLabel = nullptr;
    Label* TrainingInfoStateAtk = nullptr;
    Label* TrainingInfoStateCriRate = nullptr;
    Label* TrainingInfoStateCriAtk = nullptr;
    Label* TrainingInfoStateEva = nullptr;
    Label* TrainingInfoStateDef = nullptr;
    Label* TrainingInfoStateSP = nullptr;
    Node* TrainingTargetBase = nullptr;
    Vector2 TrainingTargetBasePos{};
    std::array<ObjectEnemy*, 5> TrainingTargets{};   // TrainingTargetNormal, ...Gold, ...Cash, ...Money, ...Pt
    std::array<Node*, 5> TrainingTargetsEnd{};       // the broken versions, "...End"
    std::array<Node*, 5> TrainingTargetsDummy{};     // the stand-by copies, "...Dummy"
    Animator* TrainingAniFinish = nullptr;
    Node* TrainingEffectFinish = nullptr;
    Node* TrainingProductFinishObj = nullptr;
    Label* TrainingProductFinishLabel = nullptr;
    Image* TrainingProductFinishIcon = nullptr;
    Node* TrainingHealthResetPopup = nullptr;
    Button* TrainingHealthBtnReset = nullptr;
    Button* TrainingHealthBtnClose = nullptr;
    ObjectCharacter* TrainingHealthResetCharacter = nullptr;
    Vector2 _TrainingHealthBtnPosL{-80.f, 20.f};
    Vector2 _TrainingHealthBtnPosR{80.f, 20.f};
    static constexpr const char* TRAINING_ANI_FINISH = "TrainingAniFinish";

    // ---- state ----
    int _training_fire_count = 0;
    bool _is_on_training = true;
    float _training_input_delay_timer = 0.f;
    int64_t TrainingStatAtk = 0;
    int64_t TrainingStatCriAtk = 0;
    int64_t TrainingStatSP = 0;
    float TrainingStatCriRate = 0.f;
    float TrainingStatEva = 0.f;
    float TrainingStatDef = 0.f;
    static inline std::vector<int> TrainingTypes;

    // ---- operations ----
    void SetTrainingInfo();
    void OnTrainingInput();
    void SetTrainingCompleteEffect(int _type, int64_t _bigint, float _float);
    Routine TrainingAllEffectProcess();
    void SetTrainingInfoCurrentState();
    void SetTrainingHealthLabel();
    void SetTrainingTargetChange();
    void SetTrainingHealthResetPopup();
    void SetTrainingHealthReset();
    void SetExitTraining();

    // The landed-hit step (the bullet's landing callback).
    void OnTrainingHit();
    // Whether the finish request is out (the bout is ending).
    bool isFinishOutstanding() const { return finishOutstanding_; }
    // A watched video whose health reset waits for the finish answer.
    bool isResetWaiting() const { return resetWaiting_; }

    // Texts as the labels show them.
    static std::string FormatWhole(int64_t value);      // "+{0}"
    static std::string FormatFraction(float value);     // "+{0:0.00}"
    static std::string FormatUpToTwo(float value);      // "{0:0.##}"
    // Index of a target kind in the display arrays, or -1.
    static int RobotIndex(int _type);

    // HubPanel hooks.
    void OnHubCreate() override;
    void OnHubFirstFrame() override;
    void OnHubFrame(float dt) override;
    void OnTabShown(TabEntry entry) override;
    bool OnBackKey() override;
    void OnHubLeave() override;

private:
    // A hit on a screen point inside the input area this frame, if any.
    void SendTrainingFinish();
    void OnFinishAnswered(bool success);
    // Takes back what the ending bout added to the visit's totals.
    void UndoBoutGains();
    void SendHealthReset();
    // The stat label of a type 1 to 6 (null for others).
    Label* StatLabel(int _type) const;
    void Push(Node* effectLabel);
    void DressFigures();

    ScreenRequest finishRequest_{this};
    ScreenRequest resetRequest_{this};
    bool finishOutstanding_ = false;
    bool resetWaiting_ = false;
    TrainingGains boutGains_;
    RoutineHandle allEffect_;
};

} // namespace hero
