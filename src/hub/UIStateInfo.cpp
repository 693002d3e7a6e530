/*
 * Compares the piece on an item card with the piece worn in the same kind and writes the outcome
 * beside the hero's totals. Init must run first, because it looks up the labels that SetState
 * writes to. SetState takes its lines from GetStatLines, which reads the user data and EquipList
 * afresh on every call and keeps nothing. Each line then goes to the label GetStatLabel picks, and
 * its difference to that label's first child.
 */
#include "hub/UIStateInfo.h"

#include <cmath>

#include "hub/UIItemInfo.h"
#include "kit/NumberFormat.h"
#include "platform/engine/Color.h"
#include "platform/engine/Label.h"
#include "platform/engine/Node.h"
#include "protocol/NetworkManager.h"
#include "state/EquipList.h"
#include "tables/EquipDB.h"

namespace hero {

const std::array<int, UIStateInfo::STAT_COUNT> UIStateInfo::InventoryInfoStats = {
    EquipDB::EQUIP_STAT_ATK,     EquipDB::EQUIP_STAT_DEF,      EquipDB::EQUIP_STAT_EVA,
    EquipDB::EQUIP_STAT_CRI_ATK, EquipDB::EQUIP_STAT_CRI_RATE, EquipDB::EQUIP_STAT_SP};

namespace {

// Reads the statistic through the accessor that fits its number type and widens it to double, so
// integer and fractional statistics share one subtraction.
double PieceValue(const EquipList::EquipMember& piece, int stat) {
    return UIItemInfo::IsIntegerStat(stat) ? static_cast<double>(piece.GetCurrentStatL(stat))
                                           : static_cast<double>(piece.GetCurrentStatF(stat));
}

const Color DIFF_UP = Color::FromBytes(60, 200, 70);
const Color DIFF_DOWN = Color::FromBytes(230, 60, 50);

} // namespace

// A text that isn't found leaves its field null, and SetState then skips that row while the others
// still update.
void UIStateInfo::Init() {
    auto find = [this](const char* name) -> Label* {
        Node* n = node ? node->FindInChildren(name) : nullptr;
        return n ? n->GetComponent<Label>() : nullptr;
    };
    InfoStatAtk = find("InfoStatAtk");
    InfoStatDef = find("InfoStatDef");
    InfoStatEva = find("InfoStatEva");
    InfoStatCriRate = find("InfoStatCriRate");
    InfoStatCriAtk = find("InfoStatCriAtk");
    InfoStatSP = find("InfoStatSP");
}

Label* UIStateInfo::GetStatLabel(int stat) const {
    switch (stat) {
    case EquipDB::EQUIP_STAT_ATK: return InfoStatAtk;
    case EquipDB::EQUIP_STAT_DEF: return InfoStatDef;
    case EquipDB::EQUIP_STAT_EVA: return InfoStatEva;
    case EquipDB::EQUIP_STAT_CRI_RATE: return InfoStatCriRate;
    case EquipDB::EQUIP_STAT_CRI_ATK: return InfoStatCriAtk;
    case EquipDB::EQUIP_STAT_SP: return InfoStatSP;
    default: return nullptr;
    }
}

std::array<UIStateInfo::StatLine, UIStateInfo::STAT_COUNT> UIStateInfo::GetStatLines(const UIItemInfo& _info) {
    const UserDatas& user = NetworkManager::Instance().UserData;
    const EquipList& equips = EquipList::Instance();
    const int worn = user.GetCurrentEquip(_info.GetCurrentType());
    // An id of 0 or less counts as nothing worn. The lookup can also give null for a positive id,
    // and both cases count as 0 below.
    const EquipList::EquipMember* wornPiece = worn > 0 ? equips.GetEquip(worn) : nullptr;
    // Only an equipment card adds its piece: an item or colour card's id is no equipment id.
    std::optional<EquipList::EquipMember> card;
    if (_info.ShowsEquip())
        card = *_info._current_equip;

    std::array<StatLine, STAT_COUNT> lines{};
    for (size_t i = 0; i < lines.size(); ++i) {
        const int stat = InventoryInfoStats[i];
        StatLine& line = lines[i];
        line.stat = stat;
        line.total = UIItemInfo::IsIntegerStat(stat) ? static_cast<double>(user.GetCurrentStatL(stat))
                                                     : static_cast<double>(user.GetCurrentStatF(stat));
        // A missing piece counts as 0 on its side. A card with attack 120 against a worn 100 gives
        // +20; with nothing worn it gives +120, and with no equipment card it gives -100.
        const double mine = card ? PieceValue(*card, stat) : 0;
        const double theirs = wornPiece ? PieceValue(*wornPiece, stat) : 0;
        line.difference = mine - theirs;
    }
    return lines;
}

std::string UIStateInfo::FormatDifference(int stat, double difference) {
    std::string value = UIItemInfo::FormatStat(stat, difference);
    return difference > 0 ? "+" + value : value;
}

void UIStateInfo::SetState(const UIItemInfo& _info) {
    for (const StatLine& line : GetStatLines(_info)) {
        Label* label = GetStatLabel(line.stat);
        if (!label)
            continue;
        label->SetText(UIItemInfo::FormatStat(line.stat, line.total));
        // The difference label is found by position, so it has to stay the first child of the
        // total's node.
        Label* diff = label->node->childCount() > 0 ? label->node->GetChild(0)->GetComponent<Label>() : nullptr;
        if (!diff)
            continue;
        diff->node->SetActive(line.difference != 0);
        if (line.difference == 0)
            continue;
        diff->SetText(FormatDifference(line.stat, line.difference));
        diff->color = line.difference > 0 ? DIFF_UP : DIFF_DOWN;
    }
}

} // namespace hero
