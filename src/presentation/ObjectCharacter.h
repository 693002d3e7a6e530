#pragma once
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Vector2.h"

namespace hero {

class Animator;
class Image;
class Node;
struct Sprite;

// A hero drawn as a stack of sprite layers chosen from seven appearance ids: skin, suit top, suit
// bottom, face, hair, headgear and decoration. Body, legs and the attacking arm are animated by
// frame numbers; the head parts are single pictures.
class ObjectCharacter : public Behaviour {
public:
    Image* Body = nullptr;
    Image* Leg = nullptr;
    Image* Arm = nullptr;
    // The attacking hand in the skin's colour, laid over the arm's own ("Hero/Arms/hand_{skin}_{frame}").
    Image* Hand = nullptr;
    Image* Head = nullptr;
    Image* Face = nullptr;
    Image* Hair = nullptr;
    Image* Hat = nullptr;
    Image* Deco = nullptr;
    Node* HeadRoot = nullptr;

    Animator* Ani = nullptr;
    int body_id = -1;
    int leg_id = -1;
    int head_id = -1;
    int face_id = -1;
    int hair_id = -1;
    int hat_id = -1;
    int deco_id = -1;
    int _current_animation = 1;
    int _current_animation_atk = 1;
    static inline const Sprite* DecoImgDummy = nullptr;
    bool _isHit = false;

    // Decorations below this id mark a placeholder figure.
    static constexpr int PLACEHOLDER_DECO = -999;
    // Index of the decoration among the head layers when drawn in front.
    static constexpr int DECO_FRONT_INDEX = 4;

    void SetCharacter(int _skin, int _body, int _leg, int _face, int _hair, int _hat, int _deco);
    void SetBody(int _body, int _leg);
    void SetAnimationBody(int _id);
    void SetAnimationAtk(int _id);
    void SetAnimationFace(const Sprite* _source);
    void SetHit();
    void SetHitEnd();
    bool isHit() const { return _isHit; }
    void SetAni();

    // The figure as screens use it: a node of FIGURE_SIZE (pivot at the feet) with the eight
    // layers and an animation player holding the clips "CharacterIdle", "CharacterFallDown",
    // "CharacterVictory" and the attack poses "CharacterAtk{1..7}_{1,2}" (_2 winds up, _1 strikes).
    static ObjectCharacter* CreateFigure(Node* parent, const std::string& name, Vector2 position, float scale = 1.f);
    static constexpr Vector2 FIGURE_SIZE{160.f, 220.f};
    static constexpr int ATTACK_POSES = 7;
    // Height a figure drops from in "CharacterFallDown".
    static constexpr float FALL_HEIGHT = 700.f;

protected:
    void Start() override;
};

} // namespace hero
