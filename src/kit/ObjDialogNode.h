#pragma once
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Vector2.h"
#include "platform/json/Json.h"

namespace hero {

class Image;
class Label;
class Node;
class ObjectCharacter;

// One speech bubble of a dialogue: the speaker's picture and name, and the line typed out one
// character at a time (a Unicode character, never half of one).
class ObjDialogNode : public Behaviour {
public:
    static constexpr float TYPE_INTERVAL = 0.05f;
    static constexpr Vector2 PosTalkerPlayer{180.f, 0.f};
    static constexpr Vector2 PosTalkerClient{-180.f, 0.f};

    // Builds a bubble from nothing under `parent` (the dialogue's template, or the tutorial's).
    static ObjDialogNode* Create(Node* parent, const std::string& name);

    Node* mRect = nullptr;
    Node* ObjTalker = nullptr;
    Label* LabelName = nullptr;
    Image* ImgClient = nullptr;
    ObjectCharacter* ObjCharacter = nullptr;
    Node* ObjMessagePlayer = nullptr;
    Label* LabelMessagePlayer = nullptr;
    Node* ObjMessageClient = nullptr;
    Label* LabelMessageClient = nullptr;
    Label* LabelCurrentMessage = nullptr;
    std::string CurrentMessage;
    // Characters shown so far (Unicode characters).
    int CurrentMessageIdx = 0;
    float _tiemr = 0.f;

    // Fills the bubble from line `idx` of `script` (the dialogue's own copy of the quest script;
    // `state` picks "startScript" or "endScript").
    void SetNode(const JsonValue& script, int state, int idx);
    // A speaker by name and portrait number with an empty text (the tutorial).
    void SetNode(const std::string& _name, int _npc_id);
    void SetMessage(const std::string& _message);
    void SetEndMessage();
    bool isEndMessage() const;
    // One typing step with `realDt` seconds of unscaled time (what Update does every frame).
    void TypeStep(float realDt);

protected:
    void Update(float dt) override;

private:
    void ShowTyped();
    int totalChars_ = 0;
};

} // namespace hero
