#pragma once
#include <string>
#include <vector>

#include "platform/engine/Vector2.h"

namespace hero {

class BattlePlayer;
class Label;
class Node;
class ObjectEnemy;

// Builds the combatant row's scene content: seat containers with their hero figures, fire points,
// charge gauges and super power effects, the effect layers, and the monster figures it aims at.
class BattlePlayerLayout {
public:
    struct Options {
        // Seat container positions (anchored, relative to the row's centre), one per seat.
        std::vector<Vector2> seats;
        float figureScale = 1.f;
        bool withGauge = true;
        bool withSuperPower = true;
    };

    // A full-size node `name` under `parent` with the seats, the monster layer (ENEMY_BASE) and
    // the effect layers, and its BattlePlayer
    // (templates assigned; the screen calls Init).
    static BattlePlayer* Build(Node* parent, const std::string& name, const Options& options);

    // A monster figure: picture, idle and attack clips, an attack line, a hit flash, "HitArea"
    // and five aiming points "HitPoint0".."HitPoint4" spread across its width.
    static ObjectEnemy* BuildEnemy(Node* parent, const std::string& name, const std::string& sprite, Vector2 pos,
                                   Vector2 size);

    // Where five seats stand in a battle: a row across the upper half, facing down at the monster.
    static std::vector<Vector2> FiveSeats();

    // The stage of a fight the hero fights alone (the boss fight, the tutorial): "Stage" under
    // `screen` holding the row, of which only the solo seat shows, at `heroSeat`, with the hero's
    // nickname (drawn as given) in a label `nameNode` at `nameY` below the figure.
    struct SoloStage {
        Node* stage = nullptr;
        BattlePlayer* row = nullptr;
        Node* enemyBase = nullptr;
        Label* nickname = nullptr;
    };
    static SoloStage BuildSoloStage(Node* screen, Vector2 heroSeat, const std::string& nameNode, float nameY);

    static constexpr Vector2 FIRE_AREA_POS{26.f, 110.f};
    // The row's layer for monster figures, under the effect layers.
    static constexpr const char* ENEMY_BASE = "EnemyBase";
};

} // namespace hero
