#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/BattleSceneCalls.h"
#include "battle/RoomPlayerInfo.h"
#include "clock/ServerTime.h"
#include "kit/ScreenRequest.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneInstance.h"
#include "platform/engine/Vector2.h"

namespace hero {

class Animator;
class BattlePlayer;
class Camera;
class Image;
class Label;
class Node;
class ObjectCharacter;
class ObjectEnemy;
struct Sprite;

// The controller of "BattleScene": five seats against one monster over the battle server. It
// seats players from the room model, turns taps into charges and attacks, follows the server's
// monster health and attacks, and at the end presents the results and goes back to the hub.
class BattelScene : public Behaviour, public IBattelScene, public SceneInstance<BattelScene> {
public:
    enum SceneState { WAIT = 0, READY = 1, GAME = 2, OVER = 3 };

    static constexpr const char* SCENE_NAME = "BattleScene";
    static constexpr int SEAT_COUNT = 5;

    static constexpr const char* LOG_FORMAT_USERIN = "{0} 님이 입장하셨습니다.";
    static constexpr const char* LOG_FORMAT_USEROUT = "{0} 님이 퇴장하셨습니다.";
    static constexpr const char* LOG_GAMEREADY = "곧 전투가 시작됩니다!";
    static constexpr const char* LOG_FORMAT_SUPERPOWER = "{0} 님이 슈퍼파워를 사용합니다!";

    static constexpr float INPUT_DELAY = 0.06f;
    static constexpr float ENEMY_MESSAGE_MIN = 5.f;
    static constexpr float ENEMY_MESSAGE_MAX = 7.5f;
    static constexpr int SUPER_POWER_BASE_MS = 5000;
    static constexpr float LOG_STEP = 20.f;
    static constexpr float SLOW_MOTION_SECONDS = 1.f;
    static constexpr float WAIT_WIN = 4.5f;
    static constexpr float WAIT_LOSE = 2.5f;
    static constexpr float ResultWaitTitle = 0.5f;
    static constexpr float ResultWaitButton = 0.5f;
    // Pause after filling rows 0 to 3; later rows have none.
    static constexpr std::array<float, 4> RESULT_ROW_PAUSES{0.7f, 0.15f, 0.15f, 0.8f};
    static constexpr int BANNER_BG_COUNT = 16;
    // Real seconds the popup waits for the server's results after its title.
    static constexpr double RESULT_WAIT_LIMIT = 10.0;

    static inline std::vector<const Sprite*> MessageBGImgs;
    static inline std::map<int, const Sprite*> SPLabelActiveBGs;

    // Registers the scene's builder.
    static void Register();
    // Builds the scene's layout and controller on a fresh scene root.
    static BattelScene* Build(Node& root);
    // The creation steps once the layout is in place: the row, the pictures, the node lists.
    void Setup();

    // ---- the battle client's calls ----
    void SetUserIn(int64_t _uid) override;
    void SetUserOut(int64_t _uid) override;
    void SetGameReady(int64_t _time) override;
    void SetGameStart(int64_t _end_time, int64_t _hp) override;
    void SetGameOver() override;
    void SetPlayerAttack(int64_t _uid, int64_t _time, int64_t _point) override;
    void SetPlayerAttackReady(int64_t _uid, int64_t _time, int _count) override;
    void SetPlayerSuperPower(int64_t _uid, int64_t _time) override;
    void SetHP(int64_t _hp) override;
    void SetEnemyAttack(int64_t _uid) override;
    void SetEnemyAttackEnd(int64_t _uid) override;
    void SetEnemyAttackMiss(int64_t _uid) override;

    // The super power button.
    void SetMySuperPower();
    // The result popup's exit button.
    void OnResultExit();

    void OnInput();
    void SetLogMessage(const std::string& _log);
    void SetEnemyMessage();
    void SuperPowerUIUpdate();
    void HPUIUpdate();
    void SetTimeLabel();
    void SetSuperPowerLabelActive(int64_t _uid);
    // The 0-based seat of a player, or -1 for one not in the room or seated outside 1 to 5.
    int GetPlayerTrack(int64_t _uid) const;
    void SetUserInEffectSound();

    // Damage of a shot: fire power x truncate((1 + attack bonus) x attack), in single precision.
    static int64_t ShotDamage(float firePower, float attackBonus, int64_t attack);
    // The fraction of the monster's hit points a count stands for; 0 without a maximum.
    static float HpFraction(int64_t value, int64_t max);

    // ---- state ----
    SceneState mState = WAIT;
    bool isAttackBlock = false;
    int fire_count = 0;
    int fire_max_count = 2;
    int current_fire_type = 0;
    float input_delay_timer = 0.f;
    std::array<ServerTime, SEAT_COUNT> SuperPowerEndTimes{};
    std::optional<std::map<std::string, std::vector<std::string>>> EnemyMessageDatas;
    float enemy_message_timer = 0.f;
    double TimeValue = std::numeric_limits<double>::max();
    ServerTime GameOverTime = ServerTime::MinValue();
    int64_t MaxHP = 0;
    int64_t HP = 0;
    float current_hp_rate = 1.f;
    Vector2 hpIcon_base_pos{7.f, 0.f};
    bool isHpIconAni = false;
    int SuperPowerActiveTime = SUPER_POWER_BASE_MS;
    // The battle's outcome once OVER: the monster died.
    bool isWin = false;

    // ---- layout ----
    Camera* mCamera = nullptr;
    Node* InputArea = nullptr;
    BattlePlayer* mBattlePlayer = nullptr;
    Image* BackgroundImg = nullptr;
    Node* EnemysRoot = nullptr;
    std::unordered_map<int, ObjectEnemy*> Enemys;
    Animator* EnemyAttackEffect = nullptr;
    Animator* EnemyDeadEffect = nullptr;
    std::array<Node*, 3> EnemyMessage{};
    Label* TimeLabel = nullptr;
    Node* LogBase = nullptr;
    std::vector<Node*> LogNodes;
    Animator* AniIntro = nullptr;
    Animator* LabelReady = nullptr;
    Animator* LabelStart = nullptr;
    Label* EnemyNameLabel = nullptr;
    Label* HPLabel = nullptr;
    Node* HPArea = nullptr;
    Node* HPGauge = nullptr;
    Node* HPIcon = nullptr;
    Node* SPArea = nullptr;
    Node* SPGauge = nullptr;
    Node* SPIconOn = nullptr;
    Node* SPIconOff = nullptr;
    Animator* SPIconEffect = nullptr;
    Node* SPLabelActiveBase = nullptr;
    std::vector<Node*> SPLabelActives;

    Node* ResultPopup = nullptr;
    Node* ResultPopupBase = nullptr;
    Node* ResultBGWin = nullptr;
    Node* ResultBGLose = nullptr;
    std::vector<ObjectCharacter*> ResultCharacters;
    Node* ResultBtn = nullptr;
    const Sprite* ResultIconRankPoint = nullptr;
    std::vector<Node*> ResultNodes;

protected:
    void Awake() override;
    void Update(float dt) override;
    void OnDestroy() override;

private:
    struct SeatLook {
        int skin = 0, shirts = 0, pants = 0, face = 0, hair = 0, head = 0, deco = 0;
        std::string nickname;
    };
    void FirstFrame();
    void ShowSeat(int seat, const SeatLook& look, bool mine, int fireType);
    // Every player who sat in this battle, kept after they leave so results still name them.
    const RoomPlayerInfo* KnownPlayer(int64_t uid) const;
    SeatLook LookOf(int64_t uid) const;
    bool IsMe(int64_t uid) const;
    int64_t MyUid() const;
    void CountDownTo(ServerTime end);
    void StartEnemyAttack(int seat, bool hit);
    void HideEnemyBubbles();
    Routine IconShake();
    Routine ResultProcess(float wait);
    void FillResultRow(size_t i);
    void LeaveBattle();
    // The end of the battle, by the monster's death or by the server's GAMEOVER.
    void EndBattle();

    std::unordered_map<int64_t, RoomPlayerInfo> seen_;
    // The member shown on each seat, NO_UID for none (the own seat holds the player's uid).
    static constexpr int64_t NO_UID = INT64_MIN;
    std::array<int64_t, SEAT_COUNT> seatUids_ = [] {
        std::array<int64_t, SEAT_COUNT> a{};
        a.fill(NO_UID);
        return a;
    }();
    std::array<RoutineHandle, SEAT_COUNT> pendingHits_{};
    bool firstFrameDone_ = false;
    bool leaving_ = false;
    bool resultsArrived_ = false;
    ScreenRequest exitRequest_{this};
};

} // namespace hero
