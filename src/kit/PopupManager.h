#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/BackKeyDispatcher.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Label.h"
#include "platform/engine/SceneInstance.h"

namespace hero {

class Button;
class Node;

// The one modal message window of a scene: a message with an OK button (and a decline button
// when the caller gives an action to confirm), or the wait popup with a busy indicator and no
// button while a request is in flight. The most recently created one is Instance.
class PopupManager : public Behaviour, public SceneInstance<PopupManager> {
public:
    static constexpr const char* DEFAULT_OK_LABEL = "그래!";
    static constexpr const char* DEFAULT_CLOSE_LABEL = "아니";
    static constexpr const char* WAIT_MESSAGE = "잠시 기다려주세요...";
    static constexpr int SORTING_ORDER = 100;


    Node* CanvasRoot = nullptr;
    Node* PopupBase = nullptr;
    Node* PopupIndicator = nullptr;
    Label* PopupMessage = nullptr;
    Button* PopupOkButton = nullptr;
    Label* PopupOKLabel = nullptr;
    Button* PopupCloseButton = nullptr;
    Label* PopupCloseLabel = nullptr;
    int BtnFontRootSize = 0;
    float BtnXPos = 140.f;
    float BtnYPos = 0.f;
    std::function<void()> PopupProcess;
    // False in a scene that takes no back key at all (the tutorial): the key then leaves an open
    // popup as it is, and still goes no further.
    bool BackKeyCloses = true;

    // Builds the popup's canvas on the scene root and its controller.
    static PopupManager* Create(Node* sceneRoot);

    // `_mode` AsTyped shows a server's or a player's text as given, never as markup.
    void SetPopup(const std::string& _message, std::function<void()> _process, bool _isForce,
                  const std::string& _ok_label, const std::string& _close_label,
                  TextMode _mode = TextMode::Markup);
    void SetOffPopup();
    void SetPopupWait();
    bool isOnPopup() const;
    void OnEscape();

    // Every opening gets a new serial, so a late closer can tell whether the popup it meant is
    // still the one showing.
    uint64_t openSerial() const { return serial_; }
    bool isWaitPopup() const;
    // A single OK button that runs an action (the table-load retry): the only way on.
    bool isForcedPopup() const { return isOnPopup() && forced_; }
    // The back key while open: a message popup closes (OnEscape); the wait popup and a forced
    // popup keep it, so the player is never left without their button, and so does every popup
    // while BackKeyCloses is off. False while closed.
    bool HandleBack();

protected:
    void OnDestroy() override;

private:
    void Setup();
    void OnOk();
    void OnClose();
    uint64_t serial_ = 0;
    bool waitShown_ = false;
    bool forced_ = false;
    BackKeyDispatcher::EntryId backEntry_ = 0;
};

} // namespace hero
