// The statistic panel's layout: a title and six rows of icon, name, total and difference.
#include "hub/UIStateInfo.h"

#include "kit/LayoutBuilder.h"
#include "platform/engine/Image.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "tables/EquipDB.h"

namespace hero {

// Creates the nodes and attaches the component, but does not call Init; the total and difference
// texts start empty.
UIStateInfo* UIStateInfo::Build(Node* parent, const std::string& name, Vector2 pos, Vector2 size) {
    LayoutBuilder panel = LayoutBuilder(parent).Picture(name, "UI/Character/panel_dark", pos, size).Panel();
    const float top = size.y / 2.f;
    panel.Text("Title", "능력치", {0.f, top - 32.f}, {size.x - 30.f, 40.f}, 26, Color::White())->fontStyle =
        FontStyle::Bold;
    // The node names must stay the ones Init searches for, since they are the link between this
    // layout and the labels.
    const struct {
        const char* node;
        int stat;
    } rows[STAT_COUNT] = {{"InfoStatAtk", EquipDB::EQUIP_STAT_ATK},         {"InfoStatDef", EquipDB::EQUIP_STAT_DEF},
                          {"InfoStatEva", EquipDB::EQUIP_STAT_EVA},         {"InfoStatCriAtk", EquipDB::EQUIP_STAT_CRI_ATK},
                          {"InfoStatCriRate", EquipDB::EQUIP_STAT_CRI_RATE}, {"InfoStatSP", EquipDB::EQUIP_STAT_SP}};
    // The frame's bottom border takes the last 20 units: the last row stays clear of it.
    const float rowH = (size.y - 90.f) / STAT_COUNT;
    const float left = -size.x / 2.f;
    EquipDB& db = EquipDB::Instance();
    for (int i = 0; i < STAT_COUNT; ++i) {
        // Rows are placed by their centres. For a height of 390, rowH is 50 and top is 195: the
        // first row sits at 100, the last at -150, ending 20 above the bottom edge.
        const float y = top - 70.f - rowH * (static_cast<float>(i) + 0.5f);
        LayoutBuilder row = panel.Panel("Row" + std::to_string(i + 1), {0.f, y}, {size.x - 20.f, rowH});
        row.Picture("Icon", "", {left + 34.f, 0.f}, {30.f, 30.f}).image->sprite = db.GetStatIcon(rows[i].stat);
        row.Text("Name", db.GetStatName(rows[i].stat), {left + 100.f, 0.f}, {100.f, rowH}, 20,
                 Color::FromBytes(190, 200, 225), TextAnchor::MiddleLeft)
            ->shrinkToFit = true;
        Label* total =
            row.Text(rows[i].node, "", {left + 205.f, 0.f}, {96.f, rowH}, 22, Color::White(), TextAnchor::MiddleRight);
        total->fontStyle = FontStyle::Bold;
        total->shrinkToFit = true;
        // The difference is a child of the total's node, so it can be reached from that label. Its
        // offset of 86 is half the total's width (48) plus half its own (38), so the two boxes
        // touch.
        Label* diff = LayoutBuilder(total->node)
                          .Text("Diff", "", {86.f, 0.f}, {76.f, rowH}, 18, Color::White(), TextAnchor::MiddleLeft);
        // Hidden at first, as there is no comparison to show yet.
        diff->node->SetActive(false);
    }
    return panel.node()->AddComponent<UIStateInfo>();
}

} // namespace hero
