/*
 * Dresses and poses a layered hero figure. CreateFigure builds the node tree, its layers and the
 * animation clips, while SetCharacter stores the appearance ids and picks a picture for each
 * layer. As a clip plays, its sample function calls Pose, which moves the head and hands frame
 * numbers to SetAnimationBody and SetAnimationAtk; these look the pictures up from the stored ids.
 * The current frame numbers are shared state: a change of clothes redraws the frame being shown,
 * and Pose skips frames that are already up.
 */
#include "presentation/ObjectCharacter.h"

#include <cmath>

#include "platform/engine/Animator.h"
#include "platform/engine/Image.h"
#include "platform/engine/Node.h"
#include "platform/engine/Resources.h"
#include "tables/EquipDB.h"

namespace hero {

namespace {
// A layer without a picture would draw as a plain rectangle: it is hidden instead.
void Show(Image* layer, const Sprite* sprite) {
    layer->sprite = sprite;
    layer->node->SetActive(sprite != nullptr);
}
} // namespace

void ObjectCharacter::Start() { SetAni(); }

// Looks the player up only while Ani is empty, so it can be called repeatedly. SetCharacter and
// SetBody call it too, as they may run before Start.
void ObjectCharacter::SetAni() {
    if (!Ani && node)
        Ani = node->GetComponent<Animator>();
}

void ObjectCharacter::SetCharacter(int _skin, int _body, int _leg, int _face, int _hair, int _hat, int _deco) {
    SetAni();
    body_id = _body;
    leg_id = _leg;
    head_id = _skin;
    face_id = _face;
    hair_id = _hair;
    hat_id = _hat;
    deco_id = _deco;
    // The ids must be stored before these two calls, which read body_id, leg_id and head_id.
    // Passing the current frames keeps a running pose while the clothes change.
    SetAnimationBody(_current_animation);
    SetAnimationAtk(_current_animation_atk);

    // The limit itself is not a placeholder: -1000 takes this branch, -999 is dressed as usual.
    // Suit and arm were drawn above, so only the head parts are replaced.
    if (deco_id < PLACEHOLDER_DECO) {
        for (Image* layer : {Face, Hair, Hat, Deco})
            if (layer)
                layer->node->SetActive(false);
        // Static, so all figures share one loaded picture.
        if (!DecoImgDummy)
            DecoImgDummy = Resources::LoadSprite("Hero/Equips/dummyIcon");
        if (Head)
            Show(Head, DecoImgDummy);
        return;
    }

    EquipDB& db = EquipDB::Instance();
    if (Head)
        Show(Head, db.GetEquipAnimation(EquipDB::EQUIP_TYPE_SKIN, head_id, 1));
    auto dress = [&db](Image* layer, int id) {
        if (!layer)
            return;
        const Sprite* s = db.GetEquipImg(id);
        layer->sprite = s;
        // An id of -1 means nothing is worn, and it hides the layer even if the table returned a
        // picture for it.
        layer->node->SetActive(s != nullptr && id != -1);
    };
    dress(Face, face_id);
    dress(Hair, hair_id);
    dress(Hat, hat_id);
    dress(Deco, deco_id);

    // Index 0 puts the decoration behind the head, face, hair and hat; index 4 is the last place
    // among those five siblings, in front of them. Without a table row the order stays as it was.
    if (Deco)
        if (const EquipDB::EquipInfo* row = db.FindEquip(deco_id))
            Deco->node->SetSiblingIndex(row->equipZOrder < 0 ? 0 : DECO_FRONT_INDEX);
}

void ObjectCharacter::SetBody(int _body, int _leg) {
    SetAni();
    body_id = _body;
    leg_id = _leg;
    SetAnimationBody(_current_animation);
    SetAnimationAtk(_current_animation_atk);
}

void ObjectCharacter::SetAnimationBody(int _id) {
    _current_animation = _id;
    EquipDB& db = EquipDB::Instance();
    if (Body)
        Show(Body, db.GetEquipAnimation(EquipDB::EQUIP_TYPE_SHIRTS, body_id, _id));
    if (Leg)
        Show(Leg, db.GetEquipAnimation(EquipDB::EQUIP_TYPE_PANTS, leg_id, _id));
}

void ObjectCharacter::SetAnimationAtk(int _id) {
    _current_animation_atk = _id;
    if (Arm)
        Show(Arm, EquipDB::Instance().GetEquipAnimation(EquipDB::EQUIP_TYPE_ATKS, body_id, _id));
    // Has to follow the arm's update, because the hand shows only while the arm layer is active.
    // For skin 3 and frame 2 the picture is "Hero/Arms/hand_3_2".
    if (Hand) {
        // A skin without its own hands keeps the arm's.
        const Sprite* hand = head_id > 0 ? Resources::LoadSprite("Hero/Arms/hand_" + std::to_string(head_id) + "_" +
                                                                 std::to_string(_id))
                                         : nullptr;
        Hand->sprite = hand;
        Hand->node->SetActive(hand != nullptr && Arm && Arm->node->activeSelf());
    }
}

// Swaps the picture only; whether the face layer shows stays as it was last set.
void ObjectCharacter::SetAnimationFace(const Sprite* _source) {
    if (Face)
        Face->sprite = _source;
}

void ObjectCharacter::SetHit() {
    _isHit = true;
    for (Image* layer : {Leg, Arm, Hand, Body, Head, Hair, Deco, Hat})
        if (layer)
            layer->color = Color::Black();
}

// White is the colour Layer gives every picture at creation, so this restores the built look, not
// a tint set by other code in between.
void ObjectCharacter::SetHitEnd() {
    _isHit = false;
    for (Image* layer : {Leg, Arm, Hand, Body, Head, Hair, Deco, Hat})
        if (layer)
            layer->color = Color::White();
}

namespace {

Image* Layer(Node* parent, const char* name, Vector2 pos, Vector2 size, Vector2 anchor) {
    Node* n = Node::Create(name, parent);
    n->anchorMin = n->anchorMax = anchor;
    n->anchoredPosition = pos;
    n->sizeDelta = size;
    auto* img = n->AddComponent<Image>();
    img->raycastTarget = false;
    img->color = Color::White();
    return img;
}

// Where the head parts rest; the clips move the head root relative to it.
constexpr Vector2 HEAD_POS{0.f, 158.f};
constexpr Vector2 ARM_POS{30.f, 92.f};

// A pose: head bob, body frame, arm frame and the arm's reach.
void Pose(ObjectCharacter& c, float headDy, int bodyFrame, int armFrame) {
    if (c.HeadRoot)
        c.HeadRoot->anchoredPosition = {HEAD_POS.x, HEAD_POS.y + headDy};
    // Clips call this for every sample, so the picture lookups run only when the frame number
    // changes.
    if (c._current_animation != bodyFrame)
        c.SetAnimationBody(bodyFrame);
    if (c._current_animation_atk != armFrame)
        c.SetAnimationAtk(armFrame);
}

void AddClips(ObjectCharacter* c, Animator* ani, Node* figure) {
    AnimationClip idle;
    idle.name = "CharacterIdle";
    idle.length = 1.2f;
    idle.loop = true;
    // Height and scale are reset on each sample because the clip before may have stopped in
    // mid-jump or mid-squash. The head bobs by up to 3 units, highest at 0.3 s, and the body
    // changes frame at 0.6 s, halfway through the loop.
    idle.sample = [c, figure](Node&, float t) {
        figure->anchoredPosition.y = 0.f;
        figure->localScale = {1.f, 1.f};
        Pose(*c, 3.f * std::sin(t / 1.2f * 6.2831853f), t < 0.6f ? 1 : 2, 1);
    };
    ani->AddClip(std::move(idle));

    AnimationClip fall;
    fall.name = "CharacterFallDown";
    fall.length = 0.75f;
    // The drop speeds up as k squared: at 0.225 s k is 0.5 and the height is 700 * 0.75 = 525. It
    // touches down at 0.45 s, squashed to 1.18 wide and 0.82 high, and eases back to 1 by the end
    // at 0.75 s.
    fall.sample = [c, figure](Node&, float t) {
        const float drop = 0.45f;
        if (t < drop) {
            float k = t / drop;
            figure->anchoredPosition.y = ObjectCharacter::FALL_HEIGHT * (1.f - k * k);
            figure->localScale = {1.f, 1.f};
            Pose(*c, 6.f, 3, 2);
        } else {
            // Lands with a squash and straightens up.
            float k = (t - drop) / (0.75f - drop);
            figure->anchoredPosition.y = 0.f;
            float squash = 0.18f * (1.f - k);
            figure->localScale = {1.f + squash, 1.f - squash};
            Pose(*c, -4.f * (1.f - k), 1, 1);
        }
    };
    ani->AddClip(std::move(fall));

    AnimationClip victory;
    victory.name = "CharacterVictory";
    victory.length = 0.8f;
    victory.loop = true;
    // One half sine per loop: the jump peaks at 46 units at 0.4 s and is back on the ground at 0.8
    // s, so the loop joins without a step.
    victory.sample = [c, figure](Node&, float t) {
        figure->localScale = {1.f, 1.f};
        figure->anchoredPosition.y = 46.f * std::fabs(std::sin(t / 0.8f * 3.1415927f));
        Pose(*c, 4.f, t < 0.4f ? 2 : 3, 3);
    };
    ani->AddClip(std::move(victory));

    for (int type = 1; type <= ObjectCharacter::ATTACK_POSES; ++type) {
        for (int phase = 1; phase <= 2; ++phase) {
            AnimationClip atk;
            atk.name = "CharacterAtk" + std::to_string(type) + "_" + std::to_string(phase);
            atk.length = phase == 2 ? 0.25f : 0.3f;
            // Each pose leans a little differently so a row of heroes does not move in lockstep.
            float lean = 2.f + static_cast<float>(type);
            // Played as _2 and then _1, the arm goes through frames 1, 2, 2, 3. Type 1 has a lean
            // of 3, which lifts the head 1.5 in the wind-up and lowers it 1.5 in the strike; type
            // 7 moves it 4.5.
            atk.sample = [c, figure, phase, lean](Node&, float t) {
                figure->localScale = {1.f, 1.f};
                figure->anchoredPosition.y = 0.f;
                if (phase == 2)
                    Pose(*c, lean * 0.5f, 2, t < 0.12f ? 1 : 2);
                else
                    Pose(*c, -lean * 0.5f, 3, t < 0.1f ? 2 : 3);
            };
            ani->AddClip(std::move(atk));
        }
    }
}

} // namespace

ObjectCharacter* ObjectCharacter::CreateFigure(Node* parent, const std::string& name, Vector2 position, float scale) {
    Node* figure = Node::Create(name, parent);
    figure->sizeDelta = FIGURE_SIZE;
    figure->pivot = {0.5f, 0.f};
    figure->anchoredPosition = position;
    figure->localScale = {scale, scale};
    // Holder of the pose: the clips move it, so the figure's own position stays the caller's.
    Node* rig = Node::Create("Rig", figure);
    rig->anchorMin = rig->anchorMax = {0.5f, 0.f};
    rig->pivot = {0.5f, 0.f};
    rig->sizeDelta = FIGURE_SIZE;
    const Vector2 feet{0.5f, 0.f};
    auto* c = figure->AddComponent<ObjectCharacter>();
    c->Leg = Layer(rig, "Leg", {0.f, 34.f}, {68.f, 68.f}, feet);
    c->Body = Layer(rig, "Body", {0.f, 94.f}, {76.f, 76.f}, feet);
    c->Arm = Layer(rig, "Arm", ARM_POS, {68.f, 68.f}, feet);
    // A child of the arm, centred on it, so it follows wherever the arm is placed. It stays hidden
    // until SetAnimationAtk finds a hand picture.
    c->Hand = Layer(c->Arm->node, "Hand", {}, {68.f, 68.f}, {0.5f, 0.5f});
    c->Hand->node->SetActive(false);
    Node* head = Node::Create("HeadRoot", rig);
    head->anchorMin = head->anchorMax = feet;
    head->anchoredPosition = HEAD_POS;
    head->sizeDelta = {104.f, 104.f};
    c->HeadRoot = head;
    const Vector2 mid{0.5f, 0.5f};
    c->Head = Layer(head, "Head", {}, {104.f, 104.f}, mid);
    c->Face = Layer(head, "Face", {}, {104.f, 104.f}, mid);
    c->Hair = Layer(head, "Hair", {}, {104.f, 104.f}, mid);
    c->Hat = Layer(head, "Hat", {}, {104.f, 104.f}, mid);
    c->Deco = Layer(head, "Deco", {}, {104.f, 104.f}, mid);
    // The look of an undressed figure (its ids stay -1): plain suit, a face, nothing else.
    c->Leg->SetSprite("Hero/Body/pants_1_1");
    // These are frame 1 pictures, matching the initial value of both current frame numbers, so
    // Pose leaves them in place until a clip asks for another frame.
    c->Body->SetSprite("Hero/Body/shirts_1_1");
    c->Arm->SetSprite("Hero/Arms/attack_1_1");
    c->Head->SetSprite("Hero/Head/head_1");
    c->Face->SetSprite("Hero/Equips/6");
    for (Image* layer : {c->Hair, c->Hat, c->Deco})
        layer->node->SetActive(false);
    auto* ani = figure->AddComponent<Animator>();
    // The clips get the rig, not the figure: they overwrite height and scale, which would wipe out
    // the caller's position and scale. They keep plain pointers to the component and the rig, so
    // both must outlive the player.
    AddClips(c, ani, rig);
    c->SetAni();
    return c;
}

} // namespace hero
