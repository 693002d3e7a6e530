/*
 * Builds the dialogue window and plays the quest's script in it, a bubble per line. SetDialog
 * copies the script and the quest state, hides the old bubbles and shows the first line; from then
 * on Update passes each tap to SetNextMessage, which finishes a line still being typed or moves on
 * to the next. Once the index has gone past the last line, isEndDialog turns true, the end button
 * appears and scrolling is allowed. SetEndDialog then closes the window and runs the action given
 * to SetDialog. Bubbles stay in DialogNodes and are reused by later dialogues.
 */
#include "hub/DialogManager.h"

#include "kit/ObjDialogNode.h"
#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Input.h"
#include "platform/engine/Node.h"
#include "platform/engine/RectMask.h"
#include "platform/engine/ScrollView.h"
#include "kit/LayoutBuilder.h"
#include "protocol/NetworkManager.h"

namespace hero {

DialogManager* DialogManager::Create(Node* parent) {
    Node* base = LayoutBuilder(parent).Fill("DialogBase").node();
    LayoutBuilder(base).Dim(0.6f);
    Node* view = LayoutBuilder(base).Panel("DialogView", {0.f, 60.f}, {700.f, 1000.f}).node();
    view->AddComponent<RectMask>();
    view->AddComponent<Image>()->color = Color::Clear();
    Node* root = Node::Create("DialogRoot", view);
    // Anchor and pivot are both at the bottom edge, so the content grows upwards as lines are
    // added and the newest line stays at the bottom.
    root->anchorMin = root->anchorMax = {0.5f, 0.f};
    root->pivot = {0.5f, 0.f};
    root->sizeDelta = {680.f, 0.f};
    auto* scroll = view->AddComponent<ScrollView>();
    scroll->content = root;
    scroll->viewport = view;
    scroll->horizontal = false;
    scroll->vertical = true;
    ObjDialogNode* tmpl = ObjDialogNode::Create(base, "DialogNode");
    tmpl->node->SetActive(false);
    Button* end = LayoutBuilder(base).TextButton("BtnDialogEnd", "UI/Common/button_yellow", "확인", {0.f, -530.f},
                                        {260.f, 90.f}, 34, nullptr);
    auto* d = base->AddComponent<DialogManager>();
    d->DialogBase = base;
    d->DialogScroll = scroll;
    d->DialogRoot = root;
    d->DialogNode = tmpl->node;
    d->BtnDialogEnd = end;
    // Set only now because the button is made before the controller its action needs.
    end->onClick = [d] { d->SetEndDialog(); };
    base->localScale = {1.f, 1.f};
    base->SetActive(false);
    return d;
}

void DialogManager::Awake() { ClaimInstance(); }

void DialogManager::OnDestroy() {
    ReleaseInstance();
}

void DialogManager::SetDialog(std::function<void()> _onend) {
    // A copy: answers that replace the quest while the dialogue plays leave it alone.
    const QuestData& quest = NetworkManager::Instance().mQuestData;
    script_ = quest.isEmpty() ? JsonValue() : quest.Scripts();
    state_ = quest.isEmpty() ? 0 : quest.State();
    // Only a completed quest plays its closing lines; any other state plays the opening ones.
    DialogScripts = script_[state_ == QuestData::QUEST_STATE_COMPLETED ? "endScript" : "startScript"];

    // Scrolling stays off while lines arrive, and the content goes back to the bottom in case the
    // player had scrolled the last dialogue.
    DialogScroll->SetEnabled(false);
    DialogRoot->anchoredPosition = {0.f, 0.f};
    for (ObjDialogNode* n : DialogNodes)
        n->node->SetActive(false);
    OnEndDialog = std::move(_onend);
    _dialog_idx = 0;
    SetMessage();
    // An empty or missing script has nothing to play: it is finished at once.
    BtnDialogEnd->node->SetActive(isEndDialog());
    if (isEndDialog())
        DialogScroll->SetEnabled(true);
    DialogBase->SetActive(true);
}

// Anything that is not an array counts as no lines, so a missing script ends at once.
int DialogManager::LineCount() const { return DialogScripts.IsArray() ? static_cast<int>(DialogScripts.Size()) : 0; }

void DialogManager::SetMessage() {
    const int i = _dialog_idx;
    // SetNextMessage also calls this with the index just past the last line; returning here leaves
    // the last bubble in place.
    if (i < 0 || i >= LineCount())
        return;
    // The index rises by one at a time from 0, so at most one bubble is ever missing and adding a
    // single one is enough.
    if (static_cast<int>(DialogNodes.size()) < i + 1) {
        ObjDialogNode* n = ObjDialogNode::Create(DialogRoot, "DialogNode" + std::to_string(DialogNodes.size()));
        n->mRect->anchorMin = n->mRect->anchorMax = {0.5f, 0.f};
        n->mRect->pivot = {0.5f, 0.f};
        DialogNodes.push_back(n);
    }
    // Makes room at the bottom for the new line. By the third line the bubbles stand at 500, 250
    // and 0, and the content is 750 high.
    for (int k = i - 1; k >= 0; --k)
        DialogNodes[k]->mRect->anchoredPosition.y += LINE_HEIGHT;
    ObjDialogNode* current = DialogNodes[i];
    current->mRect->anchoredPosition = {0.f, 0.f};
    current->SetNode(script_, state_, i);
    current->node->SetActive(true);
    DialogRoot->sizeDelta.y = LINE_HEIGHT * static_cast<float>(i + 1);
}

void DialogManager::SetNextMessage() {
    const int count = LineCount();
    if (_dialog_idx >= count)
        return;
    ObjDialogNode* current = _dialog_idx >= 0 && _dialog_idx < static_cast<int>(DialogNodes.size())
                                 ? DialogNodes[_dialog_idx]
                                 : nullptr;
    // The first tap on a line only completes its text; the next one moves on.
    if (current && !current->isEndMessage()) {
        current->SetEndMessage();
        return;
    }
    ++_dialog_idx;
    SetMessage();
}

bool DialogManager::isEndDialog() const {
    const int count = LineCount();
    // The index is -1 until the first SetDialog, so an unused window does not count as finished.
    if (count == 0)
        return _dialog_idx >= 0;
    if (_dialog_idx < count)
        return false;
    // With three lines the index must have reached 3 and the third bubble must be fully typed. The
    // size test keeps the lookup in range.
    return DialogNodes.size() >= static_cast<size_t>(count) && DialogNodes[count - 1]->isEndMessage();
}

void DialogManager::SetEndDialog() {
    if (!isEndDialog())
        return;
    // Closed first, so the action may open another dialogue or popup.
    std::function<void()> onEnd = std::move(OnEndDialog);
    // Cleared before the action runs, since a moved-from function has no defined content and the
    // action may itself set a new one through SetDialog.
    OnEndDialog = nullptr;
    SetOffDialog();
    if (onEnd)
        onEnd();
}

void DialogManager::SetOffDialog() { DialogBase->SetActive(false); }

bool DialogManager::isOnDilaog() const { return DialogBase && DialogBase->activeSelf(); }

bool DialogManager::OnBackKey() {
    if (!isOnDilaog())
        return false;
    SetEndDialog();
    return true;
}

void DialogManager::Update(float) {
    if (!isOnDilaog() || !Input::GetMouseButtonDown())
        return;
    // The end button takes its own tap.
    if (BtnDialogEnd->node->activeInHierarchy())
        return;
    SetNextMessage();
    if (isEndDialog()) {
        BtnDialogEnd->node->SetActive(true);
        DialogScroll->SetEnabled(true);
    }
}

} // namespace hero
