/*
 * Plays the battle display by itself from timers and digit keys. The first Update runs FirstFrame,
 * which prepares the battle player, dresses the seats and places the monster. After that an Update
 * reads the keys first, so a toggle already counts in the same frame, and then advances the
 * costume timer, the attack timers and the fade. DressSeat also runs again when the costume table
 * arrives late.
 */
#include "battle/scene/ADScene.h"

#include <cstdlib>

#include "battle/scene/BattlePlayer.h"
#include "battle/scene/SlowMotion.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Image.h"
#include "platform/engine/Input.h"
#include "platform/engine/Node.h"
#include "platform/engine/SceneManager.h"
#include "platform/log/Log.h"
#include "protocol/NetworkManager.h"
#include "presentation/ObjectCharacter.h"
#include "presentation/ObjectEnemy.h"
#include "services/SoundManager.h"
#include "tables/EquipDB.h"

namespace hero {

// The tap at which Update deals damage. Type 4 at the default rate of 0.2 seconds hits on each
// fifth tap, about once a second; a type not listed counts as 2.
int CharacterInfoList::AttackCount() const {
    switch (AttackType) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 5;
    default: return 2;
    }
}

void ADScene::Register() {
    SceneManager::Register(SCENE_NAME, [](Node& root) { Build(root); });
}

// Leaving may cut off a kill's slow motion, so the restore does not rely on that routine reaching
// its end.
void ADScene::OnDestroy() { SlowMotion::Restore(); }

// A killed monster's node stays active until its scheduled hide, so enemyDead_ is what stops the
// attacks at the moment of the kill.
bool ADScene::isEnemyShown() const {
    return mPlayer && mPlayer->Enemy && mPlayer->Enemy->node->activeSelf() && !enemyDead_;
}

void ADScene::DressSeat(int seat) {
    if (!mPlayer || seat < 0 || seat >= static_cast<int>(mPlayer->Characters.size()) || seat >= SEATS)
        return;
    ObjectCharacter* hero = mPlayer->Characters[static_cast<size_t>(seat)];
    if (!hero)
        return;
    const CharacterInfoList& c = CharacterInfos[static_cast<size_t>(seat)];
    hero->SetCharacter(std::abs(c.Skin), std::abs(c.Body), std::abs(c.Leg), c.Face, c.Hair, c.Head, c.Deco);
}

void ADScene::FirstFrame() {
    firstFrameDone_ = true;
    // The showcase may be the first scene of the process, with no title before it.
    SoundManager::Ensure();
    if (!mPlayer)
        return;
    mPlayer->Init();
    for (int i = 0; i < SEATS; ++i) {
        DressSeat(i);
        if (Node* seat = mPlayer->SeatContainer(i))
            seat->SetActive(true);
    }
    attackTimers.fill(0.f);
    attackCounts.fill(0);
    if (Monster) {
        mPlayer->SetEnemy(Monster);
        Monster->node->SetActive(true);
    }
    if (EquipDB::Instance().Equips.Empty())
        LoadCostumes();
}

void ADScene::LoadCostumes() {
    // Opened as the first scene, nothing has fetched the tables yet: without the costume table
    // the heroes would stand bare. The showcase runs on meanwhile, and on without it.
    tablesRequest_.Send(
        "showcase: costume table",
        [](auto ok, auto err, auto fail) { NetworkManager::Instance().RequestLoadDB(ok, err, fail); },
        {ScreenRequest::Wait::BlockPress, ScreenRequest::Handling::Standard, ScreenRequest::Handling::Retry,
         ScreenRequest::Report::Caller},
        [this](const JsonValue&) {
            for (int i = 0; i < SEATS; ++i)
                DressSeat(i);
        },
        [](int code, const std::string& shown) {
            Log::Warn("showcase: the costume table was refused (" + std::to_string(code) + " " + shown + ")");
        },
        [](const std::string& shown) { Log::Warn("showcase: the costume table could not be loaded: " + shown); });
}

void ADScene::ToggleCharacterChange() {
    isCharacterChange = !isCharacterChange;
    // Runs for both directions of the switch, so turning the change off takes the middle hero from
    // its last random costume back to the configured one.
    DressSeat(MAIN_SEAT);
}

void ADScene::ToggleAttack() { isAttack = !isAttack; }

void ADScene::ToggleEnemy() {
    ObjectEnemy* enemy = mPlayer ? mPlayer->Enemy : nullptr;
    if (!enemy)
        return;
    if (isEnemyShown()) {
        enemyDead_ = true;
        enemy->SetPlayDead();
        if (EnemyDeadEffect) {
            EnemyDeadEffect->node->SetActive(true);
            EnemyDeadEffect->Play("EnemyDead");
        }
        // A kill soon after a revive replaces the slow motion still running.
        if (slowMotion_)
            StopRoutine(slowMotion_);
        slowMotion_ = StartRoutine(SlowMotion::Play(SLOW_MOTION_SECONDS, [] {
            if (SoundManager::Instance)
                SoundManager::Instance->PlayEffects(SoundManager::Instance->EFFECT_ENEMY_DEAD_START);
        }));
    } else {
        enemyDead_ = false;
        // A revive within the death's three seconds must not be undone by its scheduled hide.
        enemy->CancelInvoke("SetDisable");
        enemy->node->SetActive(true);
        enemy->SetPlayHit();
    }
}

void ADScene::Update(float dt) {
    if (!firstFrameDone_)
        FirstFrame();
    if (Input::GetKeyDown(KeyCode::Alpha1))
        ToggleCharacterChange();
    if (Input::GetKeyDown(KeyCode::Alpha2))
        ToggleAttack();
    if (Input::GetKeyDown(KeyCode::Alpha3))
        ToggleEnemy();

    if (isCharacterChange) {
        changeTimer += dt;
        // The timer restarts from zero, so there is at most one change a frame: at a rate of 0.1
        // and frames of 0.04 seconds it comes on the third frame.
        if (changeTimer >= MainCharacterChangeRate) {
            changeTimer = 0.f;
            if (mPlayer && MAIN_SEAT < static_cast<int>(mPlayer->Characters.size()))
                if (ObjectCharacter* hero = mPlayer->Characters[MAIN_SEAT])
                    EquipDB::Instance().SetRandomCharacter(*hero);
        }
    }

    // isEnemyShown also proves that mPlayer is set, which the call at the end of the loop relies
    // on. Otherwise timers and counts stand still and later resume where they were.
    if (isEnemyShown() && isAttack)
        for (int i = 0; i < SEATS; ++i) {
            const CharacterInfoList& c = CharacterInfos[static_cast<size_t>(i)];
            float& timer = attackTimers[static_cast<size_t>(i)];
            int& count = attackCounts[static_cast<size_t>(i)];
            timer += dt;
            if (timer < c.AttackRate)
                continue;
            timer = 0.f;
            ++count;
            // A tap below the full charge is passed on with damage 0; the one that completes it
            // carries 1 and restarts the count.
            int64_t damage = 0;
            if (count >= c.AttackCount()) {
                count = 0;
                damage = 1;
            }
            mPlayer->SetCharacterFire(false, i, damage, c.AttackType, {});
        }

    if (WhiteBG) {
        // Toward transparent white, a tenth of the way each frame.
        Color& k = WhiteBG->color;
        // The step counts frames, not seconds: alpha 1 becomes 0.9, then 0.81.
        k.r += (1.f - k.r) * WHITE_FADE;
        k.g += (1.f - k.g) * WHITE_FADE;
        k.b += (1.f - k.b) * WHITE_FADE;
        k.a += (0.f - k.a) * WHITE_FADE;
    }
}

} // namespace hero
