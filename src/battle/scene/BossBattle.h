#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "clock/ServerTime.h"
#include "kit/ScreenRequest.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneInstance.h"

namespace hero {

class Animator;
class BattleSoloSystem;
class Image;
class Label;
class Node;
class ObjectCharacter;
class ObjectEnemy;
struct Sprite;

// The controller of "BossScene": 30 seconds alone against the player's current boss. The fight
// is the solo battle; this adds the clock, the boss's attacks with the player's evasion and stun,
// its taunts, the win and fail endings and the reward claim (doubled after a rewarded video).
//
// The waits of the end (4.5 s to the win panel, 2.5 s to the fail panel, 2 s to the claim
// buttons) run on real time: the win's slow motion would otherwise stretch the first by however
// long the time scale is held down, and the player would wait longer for a win than for a loss.
class BossBattle : public Behaviour, public SceneInstance<BossBattle> {
public:
    enum class Phase { Ready, Fight, Won, Lost };

    static constexpr const char* SCENE_NAME = "BossScene";
    static constexpr int FIGHT_MS = 30000;
    static constexpr float READY_SECONDS = 1.f;
    static constexpr float MESSAGE_MIN = 5.f;
    static constexpr float MESSAGE_MAX = 7.5f;
    static constexpr float WAIT_WIN = 4.5f;
    static constexpr float WAIT_FAIL = 2.5f;
    static constexpr float WAIT_REWARD_BUTTON = 2.f;
    static constexpr float SLOW_MOTION_SECONDS = 1.f;
    static constexpr float STUN_BASE = 2.f;
    static constexpr float STUN_MIN = 0.55f;
    static constexpr float FALL_SOUND_DELAY = 0.1f;
    static constexpr const char* TEXT_NO_BOSS = "도전할 보스가 없습니다.";

    static inline std::vector<const Sprite*> MessageBGImgs;
    // Takes a claim answer with a reward to the hub's box reward presentation
    // (BoxRewardManager.RewardInfos); the hub sets it when it registers.
    static inline std::function<void(const JsonValue&)> OnRewardInfos;

    static void Register();
    static BossBattle* Build(Node& root);

    // ---- bound to the screen ----
    void GetReward();
    void GetRewardAD();
    void ExitScene();
    void SetMySuperPower();

    // ---- scheduled by itself ----
    void SetStartGame();
    void SetEndBossBattle();
    void SetFailBossBattle();
    void SetActiveRewardBtn();
    void SetUserInEffectSound();

    void SetEnemyMessage();
    void SetBossAttack();

    // Stun after a hit for a defence stat: 2 x (1 - def / 100) s, at least 0.55 s.
    static float StunSeconds(float defence);
    // A drawn number from 0 to 100 against the evasion stat: below it the boss misses.
    static bool IsHit(float roll, float evasion) { return roll >= evasion; }
    // The clock's text for remaining milliseconds, never below "0.00".
    static std::string TimerText(int64_t remainingMs);

    Phase phase() const;
    // The boss's attack period in seconds; 0 when it does not attack (no monster row, no period).
    float attackDelay() const { return attackDelay_; }
    bool isWin() const { return won_; }

    // ---- state ----
    BattleSoloSystem* mBattleSystem = nullptr;
    bool isEnd = false;
    ServerTime BossEndTime = ServerTime::MinValue();
    float BossAttackTimer = 0.f;
    float PlayerStunTimer = 0.f;
    float EnemyMessageTimer = 0.f;
    int CurrentBossIdx = -1;
    std::optional<std::map<std::string, std::vector<std::string>>> EnemyMessageDatas;

    // ---- layout ----
    Image* BackgroundImg = nullptr;
    Node* EnemysRoot = nullptr;
    std::unordered_map<int, ObjectEnemy*> Enemys;
    Animator* EnemyAttackEffect = nullptr;
    Animator* EnemyDeadEffect = nullptr;
    std::array<Node*, 3> EnemyMessage{};
    Animator* LabelReady = nullptr;
    Animator* LabelStart = nullptr;
    Label* UILabelTimer = nullptr;
    Node* ResultBase = nullptr;
    ObjectCharacter* ResultCharacter = nullptr;
    Label* UILabelRewardGold = nullptr;
    Label* UILabelRewradCash = nullptr;
    Image* ResultBoxImg = nullptr;
    Node* BtnResultReward = nullptr;
    // "나가기" on the win panel, shown once a claim has been refused or has failed.
    Node* BtnResultExit = nullptr;
    Node* FailBase = nullptr;
    ObjectCharacter* FailCharacter = nullptr;

protected:
    void Awake() override;
    void Update(float dt) override;
    void OnDestroy() override;

private:
    void FirstFrame();
    void FightFrame(float dt);
    void TimeUp();
    void BossDead();
    void ClaimAnswer(const JsonValue& answer);
    void SendClaim(bool doubled);
    bool AlreadyClaimed() const;
    Routine AfterRealSeconds(float seconds, void (BossBattle::*step)());

    bool firstFrameDone_ = false;
    bool leaving_ = false;
    bool won_ = false;
    float attackDelay_ = 0.f;
    int64_t rewardGold_ = 0;
    int32_t rewardCash_ = 0;
    int32_t bossState_ = 0;
    uint64_t backEntry_ = 0;
    ScreenRequest request_{this};
};

} // namespace hero
