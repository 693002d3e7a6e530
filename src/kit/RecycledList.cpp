/*
 * Maps a scroll position to the first visible record and places a fixed set of rows from there.
 * Reset always lays out; Step does so only when the cached first index changes, so a new record
 * count needs Reset.
 */
#include "kit/RecycledList.h"

#include <cmath>

#include "platform/engine/Node.h"

namespace hero {

// With rows 120 high, a position of 250 gives 2.08 and so record 2. Pulling above the top gives 0,
// as does a NaN height, which fails the negated comparison.
int RecycledList::FirstIndexAt(float contentY, float rowHeight) {
    if (!(rowHeight > 0.f) || !std::isfinite(contentY))
        return 0;
    const float idx = std::trunc(contentY / rowHeight);
    if (idx <= 0.f)
        return 0;
    // A position far past any list: clamp instead of overflowing the int.
    return idx >= 1.0e9f ? 1000000000 : static_cast<int>(idx);
}

void RecycledList::Reset(int count) {
    count_ = count < 0 ? 0 : count;
    current_ = Content ? FirstIndexAt(Content->anchoredPosition.y, RowHeight) : 0;
    Layout();
}

bool RecycledList::Step() {
    if (!Content)
        return false;
    const int idx = FirstIndexAt(Content->anchoredPosition.y, RowHeight);
    if (idx == current_)
        return false;
    current_ = idx;
    Layout();
    return true;
}

void RecycledList::Layout() {
    for (int i = 0; i < static_cast<int>(Rows.size()); ++i) {
        Node* row = Rows[i];
        if (!row)
            continue;
        const long long index = static_cast<long long>(i) + current_;
        row->anchoredPosition.y = -RowHeight * static_cast<float>(index) + RowOffset;
        // With 3 records and first index 2, slot 0 shows record 2 and slot 1 gets -1. When OnFill
        // is set, hiding such a row is left to it.
        const int shown = index < count_ ? static_cast<int>(index) : -1;
        if (OnFill)
            OnFill(row, i, shown);
        else
            row->SetActive(shown >= 0);
    }
}

} // namespace hero
