#pragma once
#include <array>

#include "platform/engine/Behaviour.h"
#include "kit/ScreenRequest.h"
#include "platform/engine/Routine.h"

namespace hero {

class Animator;
class BattlePlayer;
class Image;
class Node;
class ObjectEnemy;

// One hero of the showcase.
struct CharacterInfoList {
    int Skin = 1, Body = 1, Leg = 1; // their absolute values are used
    int Head = 0, Hair = 0, Face = 0, Deco = 0;
    int AttackType = 1;
    float AttackRate = 0.2f; // seconds between two taps of the hero

    // The charges of a shot of the fire type.
    int AttackCount() const;
};

// A stand-alone showcase of the battle screen, needing no server: five heroes attack the monster
// on their own, the middle one changes costume many times a second, and the keys 1, 2 and 3
// switch the costume change, switch the attacks, and kill or revive the monster.
class ADScene : public Behaviour {
public:
    static constexpr const char* SCENE_NAME = "ADScene";
    static constexpr int SEATS = 5;
    static constexpr int MAIN_SEAT = 2;
    static constexpr float SLOW_MOTION_SECONDS = 1.f;
    static constexpr float WHITE_FADE = 0.1f;

    static void Register();
    static ADScene* Build(Node& root);

    BattlePlayer* mPlayer = nullptr;
    std::array<CharacterInfoList, SEATS> CharacterInfos{};
    float MainCharacterChangeRate = 0.1f;
    Animator* EnemyDeadEffect = nullptr;
    Image* WhiteBG = nullptr;
    // The monster placed on the row's field by the layout.
    ObjectEnemy* Monster = nullptr;

    bool isCharacterChange = true;
    bool isAttack = true;
    std::array<float, SEATS> attackTimers{};
    std::array<int, SEATS> attackCounts{};
    float changeTimer = 0.f;

    // The monster is on the field (not dead).
    bool isEnemyShown() const;
    void DressSeat(int seat);
    // The digit keys' switches, one per key.
    void ToggleCharacterChange();
    void ToggleAttack();
    void ToggleEnemy();

protected:
    void Update(float dt) override;
    void OnDestroy() override;

private:
    void FirstFrame();
    void LoadCostumes();
    ScreenRequest tablesRequest_{this};
    bool firstFrameDone_ = false;
    bool enemyDead_ = false;
    RoutineHandle slowMotion_{};
};

} // namespace hero
