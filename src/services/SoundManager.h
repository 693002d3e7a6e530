#pragma once
#include <string>

#include "platform/engine/PersistentService.h"

namespace hero {

class AudioSource;
struct AudioClip;

// Music and sound effects by clip, with the player's two switches in the settings store. One
// music channel and two effect channels (the player's own and other players'). The first manager
// made becomes Instance and survives scene changes; a later copy removes itself.
class SoundManager : public PersistentService<SoundManager> {
public:
    static constexpr const char* NODE_NAME = "SoundManager";
    static constexpr const char* EffectKey = "Effect";
    static constexpr const char* BGMKey = "BGM";

    // Instance (from PersistentService), made on a new node when there is none: Ensure().

    AudioSource* BGM_PLAYER = nullptr;
    AudioSource* EFFECT_PLAYER = nullptr;
    AudioSource* EFFECT_ENV_PLAYER = nullptr;
    const AudioClip* NowBGM = nullptr;

    const AudioClip* BGM_TITLE = nullptr;
    const AudioClip* BGM_Main = nullptr;
    const AudioClip* BGM_Training = nullptr;
    const AudioClip* BGM_Battle_1 = nullptr;
    const AudioClip* BGM_Battle_2 = nullptr;
    const AudioClip* BGM_QuestStart = nullptr;
    const AudioClip* BGM_QuestComplete = nullptr;

    const AudioClip* EFFECT_BUTTON = nullptr;
    const AudioClip* EFFECT_USE_PRODUCT = nullptr;
    const AudioClip* EFFECT_RULLET_START = nullptr;
    const AudioClip* EFFECT_RULLET_END = nullptr;
    const AudioClip* EFFECT_BOX_OPEN_START = nullptr;
    const AudioClip* EFFECT_BOX_OPEN = nullptr;
    const AudioClip* EFFECT_BOX_OPEN_ITEM = nullptr;
    const AudioClip* EFFECT_EQUIP = nullptr;
    const AudioClip* EFFECT_CLICK_INVENTORY = nullptr;
    const AudioClip* EFFECT_SELL_EQUIP = nullptr;
    const AudioClip* EFFECT_UPGRADE = nullptr;
    const AudioClip* EFFECT_SLIDE = nullptr;
    const AudioClip* EFFECT_TRAINING_ANI = nullptr;
    const AudioClip* EFFECT_TRAINING_COMPLETE = nullptr;
    const AudioClip* EFFECT_HERO_FALL = nullptr;
    const AudioClip* EFFECT_HERO_DAMAGE = nullptr;
    const AudioClip* EFFECT_HERO_SP = nullptr;
    const AudioClip* EFFECT_HERO_FIRE_START_1 = nullptr;
    const AudioClip* EFFECT_HERO_FIRE_START_2 = nullptr;
    const AudioClip* EFFECT_HERO_FIRE_HIT = nullptr;
    const AudioClip* EFFECT_ENEMY_DEAD_START = nullptr;
    const AudioClip* EFFECT_ENEMY_DEAD_END = nullptr;
    const AudioClip* EFFECT_BATTLE_WIN = nullptr;
    const AudioClip* EFFECT_BATTLE_LOSE = nullptr;

    // Volumes of the channels (other players' attacks sit lower than the player's own).
    static constexpr float BGM_VOLUME = 0.6f;
    static constexpr float EFFECT_VOLUME = 1.f;
    static constexpr float EFFECT_ENV_VOLUME = 0.45f;

    static bool isOnEffect();
    static bool isOnBGM();
    void PlayEffects(const AudioClip* _effect);
    void PlayEffectEnv(const AudioClip* _effect);
    void PlayBGM(const AudioClip* _bgm);
    void StopBGM();
    void SetEffect(bool _val);
    void SetBGM(bool _val);

protected:
    void Awake() override;

private:
    void LoadClips();
};

} // namespace hero
