#pragma once
#include <cstdint>

namespace hero {

// What the battle client tells the live battle scene. The scene controller implements it and
// registers itself while it lives; calls that find no scene are dropped. Main thread only.
class IBattelScene {
public:
    virtual ~IBattelScene() = default;
    virtual void SetUserIn(int64_t _uid) = 0;
    virtual void SetUserOut(int64_t _uid) = 0;
    virtual void SetGameReady(int64_t _time) = 0;
    virtual void SetGameStart(int64_t _end_time, int64_t _hp) = 0;
    virtual void SetGameOver() = 0;
    virtual void SetPlayerAttack(int64_t _uid, int64_t _time, int64_t _point) = 0;
    virtual void SetPlayerAttackReady(int64_t _uid, int64_t _time, int _count) = 0;
    virtual void SetPlayerSuperPower(int64_t _uid, int64_t _time) = 0;
    virtual void SetHP(int64_t _hp) = 0;
    virtual void SetEnemyAttack(int64_t _uid) = 0;
    virtual void SetEnemyAttackEnd(int64_t _uid) = 0;
    virtual void SetEnemyAttackMiss(int64_t _uid) = 0;
};

class BattleSceneCalls {
public:
    // The scene registers on creation and passes null when it is left.
    static void SetScene(IBattelScene* scene) { current = scene; }
    static IBattelScene* Scene() { return current; }

private:
    static inline IBattelScene* current = nullptr;
};

} // namespace hero
