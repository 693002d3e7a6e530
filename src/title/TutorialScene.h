#pragma once
#include <cstdint>
#include <string>

#include "kit/ScreenRequest.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneInstance.h"

namespace hero {

class Animator;
class BattleSoloSystem;
class Image;
class Label;
class Node;
class ObjDialogNode;
class ObjectEnemy;

// The controller of "TutorialScene": a scripted solo fight against a training enemy, told by an
// instructor in a speech bubble. A step machine driven by taps, timers and the fight's state;
// the fight is the solo battle. On the last tap the server is told the tutorial is done (so the
// next start goes to the hub), and the hub gets the reward summary to present.
class TutorialScene : public Behaviour, public SceneInstance<TutorialScene> {
public:
    static constexpr const char* SCENE_NAME = "TutorialScene";
    static constexpr int64_t ENEMY_HP = 1698;
    static constexpr const char* SPEAKER_NAME = "엘리트 히어로";
    static constexpr int SPEAKER_PORTRAIT = 1;
    static constexpr int REWARD_EQUIP_ID = 138;
    static constexpr int REWARD_BOX_TYPE = 1;
    static constexpr float FIRST_ATTACK_AFTER = 1.f;
    static constexpr float FIRST_ATTACK_SP = 60.f;
    static constexpr float ENEMY_ATTACK_PERIOD = 10.f;
    static constexpr float ENEMY_ATTACK_SECONDS = 2.5f;
    static constexpr float PAUSE_REAL_SECONDS = 0.5f;
    static constexpr float SLOW_MOTION_SECONDS = 1.f;
    // Until the super power step the enemy keeps this share of its hit points, so a strong
    // profile cannot end the fight before the player has learnt the super power.
    static constexpr float HP_FLOOR_RATE = 0.1f;


    // Narration (ObjMessage) and hint (ObjMessageToast) of a step; empty for a step without one.
    static std::string MessageText(int step);
    static std::string ToastText(int step);
    // The lowest hit points the enemy may have at a step.
    static int64_t HPFloor(int step, int64_t maxHP);

    static void Register();
    static TutorialScene* Build(Node& root);
    // Hides the fight's controls and readies both bubbles; Build calls it once the layout is bound.
    void Setup();

    // ---- the step machine ----
    void SetStep();
    void SetMessage();
    void SetOffMessage();
    void SetToastMessage();
    void SetEnemyAttack();
    void SetEnemyAttackEnd();
    void SetActiveSPButton();
    void SetSlowMotion(float _time);
    // Bound to BtnSuperPower.
    void SetMySuperPower();

    // ---- state ----
    BattleSoloSystem* mBattleSystem = nullptr;
    int Step = -1;
    float _boss_attack_timer = 0.f;
    double _invoke_time = 0.0;
    bool spButtonActive = false;

    // ---- layout ----
    Animator* AniIntro = nullptr;
    Node* ObjUI1 = nullptr;
    Node* ObjUI2 = nullptr;
    Node* BtnSuperPower = nullptr;
    Node* GuideSuperPower = nullptr;
    ObjDialogNode* ObjMessage = nullptr;
    ObjDialogNode* ObjMessageToast = nullptr;
    Animator* EnemyAttackEffect = nullptr;
    Animator* EnemyDeadEffect = nullptr;
    ObjectEnemy* Enemy = nullptr;
    Label* LabelNickname = nullptr;

    bool isLeaving() const { return leaving_; }
    bool isCompleteFailed() const { return completeFailed_; }

protected:
    void Awake() override;
    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;

private:
    void Act(int value);
    void Pause();
    void Fight(float dt);
    void EnemyDead();
    void KeepEnemyAlive();
    void CompleteTutorial();
    void LeaveToHub();
    static bool PressedThisFrame();

    bool enemyDead_ = false;
    bool completeFailed_ = false;
    bool leaving_ = false;
    ScreenRequest request_{this};
};

} // namespace hero
