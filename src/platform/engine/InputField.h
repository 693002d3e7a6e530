#pragma once
#include <functional>
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/PointerHandler.h"

namespace hero {

class Label;

// A single-line text entry. A click focuses it; typed text goes to the focused field;
// Backspace removes the last character; Return submits and ends the edit. Typed characters the UI
// font cannot draw (emoji) are refused rather than shown as boxes. `textComponent` shows the text,
// `placeholder` shows while the text is empty (both optional).
class InputField : public Behaviour, public PointerHandler {
public:
    enum class ContentType { Standard, Password };

    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;
    // Return pressed in the field (before onEndEdit).
    std::function<void(const std::string&)> onSubmit;
    // Typed text lost characters the font cannot draw.
    std::function<void()> onCharacterRefused;
    // Typed text lost characters past `characterLimit`.
    std::function<void()> onLimitReached;
    int characterLimit = 0; // characters (not bytes); 0 = no limit
    bool interactable = true;
    ContentType contentType = ContentType::Standard;
    Label* textComponent = nullptr;
    Label* placeholder = nullptr;

    const std::string& text() const { return text_; }
    // Sets the text (cut to the limit) and notifies onValueChanged when it changed.
    void SetText(const std::string& value);
    bool isFocused() const;
    void ActivateInputField();
    void DeactivateInputField();

    // Typed text (UTF-8) for the focused field; honours the limit.
    void AppendText(const std::string& utf8);
    void Backspace();
    // Return: onSubmit, then the edit ends.
    void Submit();

    void OnPointerClick(const PointerEvent&) override;

protected:
    void OnDisable() override;

private:
    void RefreshView();
    std::string text_;
};

} // namespace hero
