// The item card's layout: name with kind icon, level, picture with a badge, three statistic rows,
// the description and the colour swatch.
#include "hub/UIItemInfo.h"

#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "presentation/UIFactory.h"

namespace hero {

UIItemInfo* UIItemInfo::Build(Node* parent, const std::string& name, Vector2 pos, Vector2 size) {
    Image* bg = UIFactory::Picture(parent, name, "UI/Character/panel_dark", pos, size);
    Node* card = bg->node;
    const float top = size.y / 2.f;
    const float w = size.x - 30.f;

    Label* title = UIFactory::Text(card, "Name", "", {16.f, top - 30.f}, {w - 40.f, 40.f}, 26, Color::White());
    title->fontStyle = FontStyle::Bold;
    UIFactory::Picture(title->node, "KindIcon", "", {-(w - 40.f) / 2.f - 16.f, 0.f}, {34.f, 34.f});
    UIFactory::Text(card, "Level", "", {0.f, top - 62.f}, {w, 30.f}, 22, Color::FromBytes(255, 214, 80));

    Image* icon = UIFactory::Picture(card, "ItemIcon", "", {0.f, top - 125.f}, {96.f, 96.f});
    Label* badge = UIFactory::Text(icon->node, "Badge", "", {26.f, -38.f}, {70.f, 28.f}, 20, Color::White(),
                                   TextAnchor::MiddleRight);
    badge->fontStyle = FontStyle::Bold;
    Image* swatch = UIFactory::Picture(card, "SkinBG", "UI/Character/slot_bg", {0.f, top - 125.f}, {110.f, 110.f});
    UIFactory::Picture(swatch->node, "SkinIcon", "", {0.f, 0.f}, {96.f, 96.f});

    for (int i = 0; i < 3; ++i) {
        Label* row = UIFactory::Text(card, "Stat" + std::to_string(i + 1), "", {18.f, top - 200.f - 34.f * i},
                                     {w - 36.f, 32.f}, 22, Color::White(), TextAnchor::MiddleLeft);
        UIFactory::Picture(row->node, "StatIcon", "", {-(w - 36.f) / 2.f - 18.f, 0.f}, {28.f, 28.f});
    }
    Label* explain = UIFactory::Text(card, "Explain", "", {0.f, top - 302.f}, {w, 40.f}, 18,
                                     Color::FromBytes(190, 200, 225));
    explain->lineSpacing = 1.1f;
    return card->AddComponent<UIItemInfo>();
}

} // namespace hero
