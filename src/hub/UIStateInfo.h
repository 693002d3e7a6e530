#pragma once
#include <array>
#include <string>

#include "platform/engine/Vector2.h"

#include "platform/engine/Behaviour.h"

namespace hero {

class Label;
class Node;
class UIItemInfo;

// The hero's six totals (profile statistics plus the worn pieces) and, beside each, how the total
// would change if the piece on an item card replaced the piece worn in its kind.
class UIStateInfo : public Behaviour {
public:
    static constexpr int STAT_COUNT = 6;

    Label* InfoStatAtk = nullptr;
    Label* InfoStatDef = nullptr;
    Label* InfoStatEva = nullptr;
    Label* InfoStatCriRate = nullptr;
    Label* InfoStatCriAtk = nullptr;
    Label* InfoStatSP = nullptr;
    // Attack, defence, evasion, critical damage, critical rate, super power.
    static const std::array<int, STAT_COUNT> InventoryInfoStats;

    struct StatLine {
        int stat = 0;
        double total = 0;
        double difference = 0;
    };

    // Builds the panel of `size` at `pos`: six rows of icon, name, total and difference.
    static UIStateInfo* Build(Node* parent, const std::string& name, Vector2 pos, Vector2 size);

    // Finds the six texts by name ("InfoStatAtk" ...) under this node.
    void Init();
    void SetState(const UIItemInfo& _info);

    // The totals and differences SetState shows, in InventoryInfoStats order.
    static std::array<StatLine, STAT_COUNT> GetStatLines(const UIItemInfo& _info);
    // The label of a statistic for SetState's order.
    Label* GetStatLabel(int stat) const;
    // The difference text: "+" and the value when positive, the value alone otherwise.
    static std::string FormatDifference(int stat, double difference);
};

} // namespace hero
