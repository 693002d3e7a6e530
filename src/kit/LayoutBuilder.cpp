/*
 * Forwards layout calls to UIFactory with the builder's node as parent, so a screen file never has
 * to repeat that node. Panel and Fill wrap the node they create in a new builder, which is how
 * nesting works, while the widget calls return the widget itself for further setup. A builder
 * holds just a plain pointer and does not own the node, so it must not be used after the node is
 * gone.
 */
#include "kit/LayoutBuilder.h"

#include "platform/engine/Button.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Node.h"
#include "presentation/UIFactory.h"

namespace hero {

LayoutBuilder LayoutBuilder::PictureRef::Panel() const { return LayoutBuilder(image->node); }

LayoutBuilder LayoutBuilder::Panel(const std::string& name, Vector2 pos, Vector2 size) const {
    return LayoutBuilder(UIFactory::Box(parent_, name, pos, size));
}

LayoutBuilder LayoutBuilder::Fill(const std::string& name) const {
    return LayoutBuilder(UIFactory::Stretch(parent_, name));
}

Image* LayoutBuilder::Dim(float alpha) const {
    // Works on the builder's own node instead of adding a child. An image already there is reused,
    // so a second call just changes the alpha, but a picture on that node would be tinted black.
    Image* dim = parent_->GetOrAddComponent<Image>();
    dim->color = Color(0.f, 0.f, 0.f, alpha);
    dim->raycastTarget = true;
    return dim;
}

LayoutBuilder::PictureRef LayoutBuilder::Picture(const std::string& name, const std::string& sprite, Vector2 pos,
                                                 Vector2 size, Color color) const {
    return {UIFactory::Picture(parent_, name, sprite, pos, size, color)};
}

LayoutBuilder::PictureRef LayoutBuilder::Window(const std::string& name, const std::string& sprite, Vector2 pos,
                                                Vector2 size) const {
    PictureRef p = Picture(name, sprite, pos, size);
    // Picture leaves touch handling as the factory set it; a window always turns it on.
    p.image->raycastTarget = true;
    return p;
}

Label* LayoutBuilder::Text(const std::string& name, const std::string& text, Vector2 pos, Vector2 size,
                           int fontSize, Color color, TextAnchor alignment) const {
    return UIFactory::Text(parent_, name, text, pos, size, fontSize, color, alignment);
}

Label* LayoutBuilder::UserText(const std::string& name, Vector2 pos, Vector2 size, int fontSize, Color color,
                               TextAnchor alignment) const {
    // The label is created empty and markup is switched off before it is returned, so no text the
    // caller sets is ever parsed with markup on.
    Label* label = UIFactory::Text(parent_, name, "", pos, size, fontSize, color, alignment);
    label->richText = false;
    return label;
}

Button* LayoutBuilder::TextButton(const std::string& name, const std::string& sprite, const std::string& text,
                                  Vector2 pos, Vector2 size, int fontSize, std::function<void()> onClick,
                                  const std::string& labelName) const {
    return UIFactory::TextButton(parent_, name, sprite, text, pos, size, fontSize, std::move(onClick), labelName);
}

InputField* LayoutBuilder::Entry(const std::string& name, Vector2 pos, Vector2 size, int fontSize,
                                 const std::string& placeholder) const {
    return UIFactory::Entry(parent_, name, pos, size, fontSize, placeholder);
}

Node* LayoutBuilder::Spinner(const std::string& name, Vector2 pos, float size) const {
    return UIFactory::Spinner(parent_, name, pos, size);
}

} // namespace hero
