/*
 * Shows one reusable modal window, either as a message with buttons or as a wait notice with an
 * indicator. Create builds the widgets and Setup wires them and hides the window; SetPopup and
 * SetPopupWait then fill the same widgets, so opening over an open popup replaces it. Each opening
 * takes a new serial and raises the back key entry. The buttons and the back key close through
 * SetOffPopup, and only OnOk runs the stored action.
 */
#include "kit/PopupManager.h"

#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/engine/RunnerEvents.h"
#include "kit/LayoutBuilder.h"

namespace hero {

namespace {
// Shared by all instances, so two managers never hand out the same serial. The first opening gets
// 1, which leaves 0 for a manager that has not opened yet.
uint64_t& SerialCounter() {
    static uint64_t counter = 0;
    return counter;
}
} // namespace

PopupManager* PopupManager::Create(Node* sceneRoot) {
    Node* canvas = LayoutBuilder(sceneRoot).Fill("PopupCanvas").node();
    canvas->sortingOrder = SORTING_ORDER;
    Node* base = LayoutBuilder(canvas).Fill("PopupBase").node();
    LayoutBuilder(base).Dim(0.55f);
    Image* panel = LayoutBuilder(base).Picture("PopupPanel", "UI/Common/popup_bg", {0.f, 20.f}, {620.f, 440.f}).image;
    panel->raycastTarget = true;
    Node* p = panel->node;
    Label* message = LayoutBuilder(p).Text("PopupMessage", "", {0.f, 60.f}, {580.f, 260.f}, 27, Color::FromBytes(60, 45, 35));
    message->lineSpacing = 1.15f;
    Node* indicator = LayoutBuilder(p).Spinner("PopupIndicator", {0.f, -40.f}, 90.f);
    auto* pm = canvas->AddComponent<PopupManager>();
    Button* ok = LayoutBuilder(p).TextButton("PopupOkButton", "UI/Common/button_yellow", DEFAULT_OK_LABEL, {0.f, -140.f},
                                       {240.f, 90.f}, 34, nullptr, "PopupOKLabel");
    Button* close = LayoutBuilder(p).TextButton("PopupCloseButton", "UI/Common/button_gray", DEFAULT_CLOSE_LABEL,
                                          {140.f, -140.f}, {240.f, 90.f}, 34, nullptr, "PopupCloseLabel");
    pm->CanvasRoot = canvas;
    pm->PopupBase = base;
    pm->PopupIndicator = indicator;
    pm->PopupMessage = message;
    pm->PopupOkButton = ok;
    pm->PopupOKLabel = ok->node->Find("PopupOKLabel")->GetComponent<Label>();
    pm->PopupCloseButton = close;
    pm->PopupCloseLabel = close->node->Find("PopupCloseLabel")->GetComponent<Label>();
    // Comes after the assignments, because Setup reads the OK label's font size and the OK
    // button's position.
    pm->Setup();
    return pm;
}

void PopupManager::Setup() {
    ClaimInstance();
    PopupOkButton->onClick = [this] { OnOk(); };
    PopupCloseButton->onClick = [this] { OnClose(); };
    BtnFontRootSize = PopupOKLabel->fontSize;
    CanvasRoot->localScale = {1.f, 1.f};
    // Hidden directly rather than through SetOffPopup, so no close is reported for a popup that
    // was never opened.
    PopupBase->SetActive(false);
    BtnYPos = PopupOkButton->node->anchoredPosition.y;
    backEntry_ = BackKeyDispatcher::Register(this, [this] { return HandleBack(); });
}

void PopupManager::OnDestroy() {
    ReleaseInstance();
}

void PopupManager::SetPopup(const std::string& _message, std::function<void()> _process, bool _isForce,
                            const std::string& _ok_label, const std::string& _close_label, TextMode _mode) {
    PopupBase->SetActive(true);
    PopupIndicator->SetActive(false);
    // An action still stored from an earlier popup is dropped here without being run.
    PopupProcess = std::move(_process);
    PopupMessage->SetText(_message, _mode);
    PopupOKLabel->SetText(_ok_label.empty() ? DEFAULT_OK_LABEL : _ok_label);
    PopupCloseLabel->SetText(_close_label.empty() ? DEFAULT_CLOSE_LABEL : _close_label);
    PopupOkButton->node->SetActive(true);
    // Without an action there is nothing to decline, and a forced action must not be declined, so
    // both cases show a single centred OK. Otherwise OK moves to x = -140 and the decline button
    // to 140; at 240 wide each, they leave a gap of 40 between them.
    if (!PopupProcess || _isForce) {
        PopupCloseButton->node->SetActive(false);
        PopupOKLabel->fontSize = BtnFontRootSize;
        PopupOkButton->node->anchoredPosition = {0.f, BtnYPos};
    } else {
        PopupCloseButton->node->SetActive(true);
        PopupOKLabel->fontSize = BtnFontRootSize;
        PopupCloseLabel->fontSize = BtnFontRootSize;
        PopupOkButton->node->anchoredPosition = {-BtnXPos, BtnYPos};
        PopupCloseButton->node->anchoredPosition = {BtnXPos, BtnYPos};
    }
    serial_ = ++SerialCounter();
    waitShown_ = false;
    // The force flag counts only together with an action; a plain message stays closable by the
    // back key.
    forced_ = PopupProcess && _isForce;
    BackKeyDispatcher::Raise(backEntry_);
    RunnerEvents::PopupShown(PopupMessage->GetPlainText(), PopupBase, "message");
}

void PopupManager::SetOffPopup() {
    // Remembered before hiding, so closing an already closed popup reports nothing.
    bool wasOpen = PopupBase->activeSelf();
    PopupBase->SetActive(false);
    waitShown_ = false;
    forced_ = false;
    if (wasOpen)
        RunnerEvents::PopupClosed(PopupBase);
}

void PopupManager::SetPopupWait() {
    PopupBase->SetActive(true);
    PopupIndicator->SetActive(true);
    PopupMessage->SetText(WAIT_MESSAGE, TextMode::Markup);
    // With both buttons hidden, OnEscape does nothing either, so the wait popup stays until code
    // calls SetOffPopup or opens another popup over it.
    PopupOkButton->node->SetActive(false);
    PopupCloseButton->node->SetActive(false);
    serial_ = ++SerialCounter();
    waitShown_ = true;
    forced_ = false;
    BackKeyDispatcher::Raise(backEntry_);
    RunnerEvents::PopupShown(WAIT_MESSAGE, PopupBase, "wait");
}

bool PopupManager::isOnPopup() const { return PopupBase && PopupBase->activeSelf(); }

bool PopupManager::isWaitPopup() const { return isOnPopup() && waitShown_; }

void PopupManager::OnEscape() {
    // A visible OK button marks a message popup. Closing this way skips the action, just as
    // declining does; forced popups are held back in HandleBack, not here.
    if (PopupOkButton->node->activeSelf())
        SetOffPopup();
}

bool PopupManager::HandleBack() {
    if (!isOnPopup())
        return false;
    if (!forced_ && BackKeyCloses)
        OnEscape();
    return true;
}

void PopupManager::OnOk() {
    // Closing comes before the action, otherwise it would hide a popup that the action itself
    // opens.
    SetOffPopup();
    // Taken first: the action may open a new popup with a new action.
    auto process = std::move(PopupProcess);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly, and before
    // the call, so that an action set by a new popup survives.
    PopupProcess = nullptr;
    if (process)
        process();
}

void PopupManager::OnClose() { SetOffPopup(); }

} // namespace hero
