// The item card's layout: name with kind icon, level, picture with a badge, three statistic rows,
// the description and the colour swatch.
#include "hub/UIItemInfo.h"

#include "kit/LayoutBuilder.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"

namespace hero {

UIItemInfo* UIItemInfo::Build(Node* parent, const std::string& name, Vector2 pos, Vector2 size) {
    LayoutBuilder card = LayoutBuilder(parent).Picture(name, "UI/Character/panel_dark", pos, size).Panel();
    const float top = size.y / 2.f;
    const float w = size.x - 30.f;

    // Names and descriptions come from the server's tables: shown as sent, never as markup.
    Label* title = card.UserText("Name", {16.f, top - 30.f}, {w - 40.f, 40.f}, 26, Color::White());
    title->fontStyle = FontStyle::Bold;
    LayoutBuilder(title->node).Picture("KindIcon", "", {-(w - 40.f) / 2.f - 16.f, 0.f}, {34.f, 34.f});
    card.Text("Level", "", {0.f, top - 62.f}, {w, 30.f}, 22, Color::FromBytes(255, 214, 80));

    LayoutBuilder icon = card.Picture("ItemIcon", "", {0.f, top - 125.f}, {96.f, 96.f}).Panel();
    icon.Text("Badge", "", {26.f, -38.f}, {70.f, 28.f}, 20, Color::White(), TextAnchor::MiddleRight)->fontStyle =
        FontStyle::Bold;
    card.Picture("SkinBG", "UI/Character/slot_bg", {0.f, top - 125.f}, {110.f, 110.f})
        .Panel()
        .Picture("SkinIcon", "", {0.f, 0.f}, {96.f, 96.f});

    for (int i = 0; i < STAT_ROWS; ++i) {
        Label* row = card.Text("Stat" + std::to_string(i + 1), "", {18.f, top - 200.f - 34.f * i}, {w - 36.f, 32.f}, 22,
                               Color::White(), TextAnchor::MiddleLeft);
        row->richText = false;
        LayoutBuilder(row->node).Picture("StatIcon", "", {-(w - 36.f) / 2.f - 18.f, 0.f}, {28.f, 28.f});
    }
    Label* explain = card.UserText("Explain", {0.f, top - 302.f}, {w, 40.f}, 18, Color::FromBytes(190, 200, 225));
    explain->lineSpacing = 1.1f;
    return card.node()->AddComponent<UIItemInfo>();
}

} // namespace hero
