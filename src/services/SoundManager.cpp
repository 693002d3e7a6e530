/*
 * Plays music and effects through three audio sources on child nodes, gated by two switches kept
 * in the settings store. Awake claims the service, sets up the channels and loads the clips;
 * callers then pass one of those clips to a Play method. NowBGM remembers the wanted track even
 * while music is off, which lets SetBGM resume it later.
 */
#include "services/SoundManager.h"

#include "platform/engine/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SettingsStore.h"

namespace hero {

void SoundManager::Awake() {
    // A copy that fails the claim must stop here, before it builds channels or loads clips of its
    // own.
    if (!ClaimService())
        return;
    auto channel = [this](const char* name, float volume, bool music) {
        // A child that already has this name is reused, as is an AudioSource on it; the music
        // flag, looping and volume are overwritten either way.
        Node* n = node->Find(name);
        if (!n)
            n = Node::Create(name, node);
        auto* source = n->GetOrAddComponent<AudioSource>();
        source->music = music;
        source->loop = music;
        source->SetVolume(volume);
        return source;
    };
    BGM_PLAYER = channel("BGM_PLAYER", BGM_VOLUME, true);
    EFFECT_PLAYER = channel("EFFECT_PLAYER", EFFECT_VOLUME, false);
    EFFECT_ENV_PLAYER = channel("EFFECT_ENV_PLAYER", EFFECT_ENV_VOLUME, false);
    LoadClips();
}

// The clip pointers are null until this has run. The effect methods skip a null clip, but PlayBGM
// reads null as a request to resume NowBGM.
void SoundManager::LoadClips() {
    auto bgm = [](const char* name) { return Resources::LoadAudioClip(std::string("Sound/BGM/") + name); };
    auto fx = [](const char* name) { return Resources::LoadAudioClip(std::string("Sound/Effect/") + name); };
    BGM_TITLE = bgm("title");
    BGM_Main = bgm("main");
    BGM_Training = bgm("training");
    BGM_Battle_1 = bgm("battle_1");
    BGM_Battle_2 = bgm("battle_2");
    BGM_QuestStart = bgm("quest_start");
    BGM_QuestComplete = bgm("quest_complete");
    EFFECT_BUTTON = fx("button");
    EFFECT_USE_PRODUCT = fx("use_product");
    EFFECT_RULLET_START = fx("rullet_start");
    EFFECT_RULLET_END = fx("rullet_end");
    EFFECT_BOX_OPEN_START = fx("box_open_start");
    EFFECT_BOX_OPEN = fx("box_open");
    EFFECT_BOX_OPEN_ITEM = fx("box_open_item");
    EFFECT_EQUIP = fx("equip");
    EFFECT_CLICK_INVENTORY = fx("click_inventory");
    EFFECT_SELL_EQUIP = fx("sell_equip");
    EFFECT_UPGRADE = fx("upgrade");
    EFFECT_SLIDE = fx("slide");
    EFFECT_TRAINING_ANI = fx("training_ani");
    EFFECT_TRAINING_COMPLETE = fx("training_complete");
    EFFECT_HERO_FALL = fx("hero_fall");
    EFFECT_HERO_DAMAGE = fx("hero_damage");
    EFFECT_HERO_SP = fx("hero_sp");
    EFFECT_HERO_FIRE_START_1 = fx("hero_fire_start_1");
    EFFECT_HERO_FIRE_START_2 = fx("hero_fire_start_2");
    EFFECT_HERO_FIRE_HIT = fx("hero_fire_hit");
    EFFECT_ENEMY_DEAD_START = fx("enemy_dead_start");
    EFFECT_ENEMY_DEAD_END = fx("enemy_dead_end");
    EFFECT_BATTLE_WIN = fx("battle_win");
    EFFECT_BATTLE_LOSE = fx("battle_lose");
}

// Both switches are stored inverted, 0 for on and 1 for off, so a player who has never touched
// them gets sound.
bool SoundManager::isOnEffect() { return SettingsStore::GetInt(EffectKey, 0) == 0; }
bool SoundManager::isOnBGM() { return SettingsStore::GetInt(BGMKey, 0) == 0; }

void SoundManager::PlayEffects(const AudioClip* _effect) {
    if (isOnEffect() && _effect && EFFECT_PLAYER)
        EFFECT_PLAYER->PlayOneShot(_effect);
}

void SoundManager::PlayEffectEnv(const AudioClip* _effect) {
    if (isOnEffect() && _effect && EFFECT_ENV_PLAYER)
        EFFECT_ENV_PLAYER->PlayOneShot(_effect);
}

// Null means the remembered track, as SetBGM uses it. Asking for the current track by name returns
// early, so repeated requests do not restart the music.
void SoundManager::PlayBGM(const AudioClip* _bgm) {
    if (!BGM_PLAYER)
        return;
    if (isOnBGM()) {
        if (!_bgm) {
            BGM_PLAYER->clip = NowBGM;
            if (NowBGM)
                BGM_PLAYER->Play();
        } else if (_bgm == NowBGM) {
            return;
        } else {
            BGM_PLAYER->Stop();
            NowBGM = _bgm;
            BGM_PLAYER->clip = _bgm;
            BGM_PLAYER->Play();
        }
    } else {
        // With music off the request is still recorded, so switching it on later starts the latest
        // track asked for, not the one that was playing when it went off.
        BGM_PLAYER->Stop();
        if (_bgm)
            NowBGM = _bgm;
    }
}

void SoundManager::StopBGM() {
    if (BGM_PLAYER)
        BGM_PLAYER->Stop();
}

// Applies from the next effect; one already playing is not stopped.
void SoundManager::SetEffect(bool _val) { SettingsStore::SetInt(EffectKey, _val ? 0 : 1); }

void SoundManager::SetBGM(bool _val) {
    SettingsStore::SetInt(BGMKey, _val ? 0 : 1);
    // The switch must be stored first, because PlayBGM reads it to choose between resuming NowBGM
    // and stopping.
    PlayBGM(nullptr);
}

} // namespace hero
