/*
 * Keeps the text of an editable field and its focus, and reports changes through optional
 * callbacks. Typed text is filtered and cut in AppendText, then goes through SetText, as Backspace
 * does, so the limit, the view and onValueChanged are handled in one place. The engine holds the
 * single focused field; this class asks it rather than keeping a flag of its own.
 */
#include "platform/engine/InputField.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "platform/text/Utf8.h"

namespace hero {
namespace {

// The first `limit` characters of s (whole UTF-8 sequences only).
std::string Cut(const std::string& s, size_t limit) { return std::string(utf8::CutChars(s, limit)); }

} // namespace

void InputField::SetText(const std::string& value) {
    std::string v = characterLimit > 0 ? Cut(value, static_cast<size_t>(characterLimit)) : value;
    // Compared after cutting: with a limit of 3 and "abc" present, setting "abcd" changes nothing
    // and fires no callback.
    if (v == text_)
        return;
    text_ = std::move(v);
    // The view is refreshed first, so a handler that calls SetText again has its newer text shown
    // last.
    RefreshView();
    if (onValueChanged)
        onValueChanged(text_);
}

bool InputField::isFocused() const { return Engine::Get().focusedInput() == this; }

void InputField::ActivateInputField() {
    if (!interactable || !isActiveAndEnabled())
        return;
    Engine& engine = Engine::Get();
    // The previous field is closed first, so its onEndEdit runs before this one takes focus.
    if (InputField* other = engine.focusedInput(); other && other != this)
        other->DeactivateInputField();
    engine.SetFocusedInput(this);
}

void InputField::DeactivateInputField() {
    if (!isFocused())
        return;
    // Focus is dropped before the callback, so a handler that deactivates the field again returns
    // early instead of recursing.
    Engine::Get().SetFocusedInput(nullptr);
    if (onEndEdit)
        onEndEdit(text_);
}

void InputField::AppendText(const std::string& utf8) {
    // Broken bytes become U+FFFD; line breaks, tabs and other control characters are dropped.
    std::string filtered;
    bool refused = false;
    Engine& engine = Engine::Get();
    for (char32_t c : utf8::CodePoints(utf8)) {
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            continue;
        std::string one;
        utf8::Append(one, c);
        // Tested one character at a time, so an undrawable one is dropped while the rest of the
        // input is kept.
        if (!engine.CanDrawText(one)) {
            refused = true;
            continue;
        }
        filtered += one;
    }
    bool limited = false;
    if (characterLimit > 0 && !filtered.empty()) {
        size_t have = utf8::Count(text_);
        // Counts characters, not bytes. With a limit of 10 and 8 present, room is 2, so typing 5
        // keeps the first 2. The comparison keeps the unsigned subtraction from wrapping when the
        // text is already at or over the limit.
        const size_t room = have >= static_cast<size_t>(characterLimit) ? 0 : static_cast<size_t>(characterLimit) - have;
        if (utf8::Count(filtered) > room) {
            limited = true;
            filtered = Cut(filtered, room);
        }
    }
    if (!filtered.empty())
        SetText(text_ + filtered);
    // After the change, so a screen that clears its old message on every change keeps this one.
    if (refused && onCharacterRefused)
        onCharacterRefused();
    if (limited && onLimitReached)
        onLimitReached();
}

void InputField::Backspace() {
    if (text_.empty())
        return;
    // Cuts at the start of the last UTF-8 sequence, so a multi-byte character goes as a whole.
    SetText(text_.substr(0, utf8::PreviousBoundary(text_, text_.size())));
}

void InputField::Submit() {
    if (!isFocused())
        return;
    // onSubmit runs while the field is still focused, and onEndEdit follows. If the handler moves
    // focus elsewhere, onEndEdit has already run and the call below does nothing.
    if (onSubmit)
        onSubmit(text_);
    DeactivateInputField();
}

void InputField::OnPointerClick(const PointerEvent&) { ActivateInputField(); }

// A disabled field gives up focus, which also fires onEndEdit if it was being edited.
void InputField::OnDisable() { DeactivateInputField(); }

void InputField::RefreshView() {
    if (textComponent) {
        // One asterisk per character, not per byte, so an accented letter stored in two bytes
        // shows as one.
        if (contentType == ContentType::Password)
            textComponent->SetText(std::string(utf8::Count(text_), '*'), TextMode::AsTyped);
        else
            textComponent->SetText(text_, TextMode::AsTyped);
    }
    if (placeholder && placeholder->node)
        placeholder->node->SetActive(text_.empty());
}

} // namespace hero
