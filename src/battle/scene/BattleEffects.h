#pragma once
#include <string>
#include <vector>

namespace hero {

class BattlePlayer;
struct EffectTemplate;
struct Sprite;

// The effect templates of the combatant row. They are process-wide, like the pool that copies
// them, so every battle screen shares one set of pooled instances.
class BattleEffects {
public:
    // Fire types 0 (default) and 1 to 4.
    static const EffectTemplate* Bullet(int _type);
    static const EffectTemplate& Fire();
    static const EffectTemplate& Hit();
    static const EffectTemplate& Damage();
    static const EffectTemplate& Message();
    static const EffectTemplate& MessageEX();
    static const EffectTemplate& FireGaugeBG();
    static const EffectTemplate& PlayerHit();
    static std::vector<const Sprite*> MessageImgs();

    // Fills a row's template fields and bubble pictures.
    static void Assign(BattlePlayer& row);

    static constexpr const char* MESSAGE_CLIP = "MessagePop";
    static constexpr const char* MESSAGE_HIT_CLIP = "MessageFadeOutHit";
    static constexpr const char* MESSAGE_MISS_CLIP = "MessageFadeOutMiss";
};

} // namespace hero
