#include "platform/engine/InputField.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"

namespace hero {
namespace {

size_t CodepointLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

size_t CountCodepoints(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += CodepointLength(static_cast<unsigned char>(s[i])))
        ++n;
    return n;
}

// The first `limit` characters of s (whole UTF-8 sequences only).
std::string Cut(const std::string& s, size_t limit) {
    size_t i = 0, n = 0;
    while (i < s.size() && n < limit) {
        size_t len = CodepointLength(static_cast<unsigned char>(s[i]));
        if (i + len > s.size())
            break;
        i += len;
        ++n;
    }
    return s.substr(0, i);
}

} // namespace

void InputField::SetText(const std::string& value) {
    std::string v = characterLimit > 0 ? Cut(value, static_cast<size_t>(characterLimit)) : value;
    if (v == text_)
        return;
    text_ = std::move(v);
    RefreshView();
    if (onValueChanged)
        onValueChanged(text_);
}

bool InputField::isFocused() const { return Engine::Get().focusedInput() == this; }

void InputField::ActivateInputField() {
    if (!interactable || !isActiveAndEnabled())
        return;
    Engine& engine = Engine::Get();
    if (InputField* other = engine.focusedInput(); other && other != this)
        other->DeactivateInputField();
    engine.SetFocusedInput(this);
}

void InputField::DeactivateInputField() {
    if (!isFocused())
        return;
    Engine::Get().SetFocusedInput(nullptr);
    if (onEndEdit)
        onEndEdit(text_);
}

void InputField::AppendText(const std::string& utf8) {
    std::string filtered;
    for (char c : utf8)
        if (c != '\n' && c != '\r' && c != '\t')
            filtered += c;
    if (filtered.empty())
        return;
    if (characterLimit > 0) {
        size_t have = CountCodepoints(text_);
        if (have >= static_cast<size_t>(characterLimit))
            return;
        filtered = Cut(filtered, static_cast<size_t>(characterLimit) - have);
    }
    SetText(text_ + filtered);
}

void InputField::Backspace() {
    if (text_.empty())
        return;
    size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80)
        --i;
    SetText(text_.substr(0, i));
}

void InputField::OnPointerClick(const PointerEvent&) { ActivateInputField(); }

void InputField::OnDisable() { DeactivateInputField(); }

void InputField::RefreshView() {
    if (textComponent) {
        if (contentType == ContentType::Password)
            textComponent->SetText(std::string(CountCodepoints(text_), '*'));
        else
            textComponent->SetText(text_);
    }
    if (placeholder && placeholder->node)
        placeholder->node->SetActive(text_.empty());
}

} // namespace hero
