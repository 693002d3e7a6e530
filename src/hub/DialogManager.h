#pragma once
#include <functional>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneInstance.h"
#include "platform/json/Json.h"

namespace hero {

class Button;
class Node;
class ObjDialogNode;
class ScrollView;

// Plays the current quest's dialogue in a scrolling window: one bubble per line, typed out,
// the player tapping to go on. The script is copied when the dialogue opens, so an answer that
// replaces the quest meanwhile does not change what is being played.
class DialogManager : public Behaviour, public SceneInstance<DialogManager> {
public:
    static constexpr float LINE_HEIGHT = 250.f;

    // Builds the dialogue window on `parent` (hidden) with its controller.
    static DialogManager* Create(Node* parent);

    Node* DialogBase = nullptr;
    ScrollView* DialogScroll = nullptr;
    Node* DialogRoot = nullptr;
    Node* DialogNode = nullptr;
    std::vector<ObjDialogNode*> DialogNodes;
    int _dialog_idx = -1;
    // The lines being played (a copy taken by SetDialog).
    JsonValue DialogScripts;
    Button* BtnDialogEnd = nullptr;
    std::function<void()> OnEndDialog;

    void SetDialog(std::function<void()> _onend);
    void SetNextMessage();
    bool isEndDialog() const;
    void SetEndDialog();
    void SetOffDialog();
    bool isOnDilaog() const;
    // The back key while the window is shown: a finished dialogue closes as its button does; one
    // still being told keeps the key, so no line is skipped. False while closed.
    bool OnBackKey();
    void SetMessage();
    int LineCount() const;

protected:
    void Awake() override;
    void Update(float dt) override;
    void OnDestroy() override;

private:
    JsonValue script_;
    int state_ = 0;
};

} // namespace hero
