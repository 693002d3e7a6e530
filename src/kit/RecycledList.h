#pragma once
#include <functional>
#include <vector>

namespace hero {

class Node;

// A long list drawn with a few row widgets that follow the scroll position: the content scrolls,
// and when its first visible record changes the rows move down to it and are filled again. Rows
// sit at y = -RowHeight x (i + first) + RowOffset inside the content; a row past the last record
// is hidden (or emptied by the fill, as the screen decides).
class RecycledList {
public:
    // Fills row `row` with record `index`; `index` < 0 means there is no record for the row.
    using Fill = std::function<void(Node* row, int slot, int index)>;

    float RowHeight = 120.f;
    float RowOffset = 0.f;
    Node* Content = nullptr;
    std::vector<Node*> Rows;
    Fill OnFill;

    // The first record shown at a content scroll position (content y grows as the list scrolls
    // down); never negative, and a row height of 0 or less reads as no scrolling at all.
    static int FirstIndexAt(float contentY, float rowHeight);

    // A new record count: index to the given content position, then lay the rows out.
    void Reset(int count);
    // The per-frame step: re-lays the rows only when the first record shown changed; returns
    // whether it did.
    bool Step();
    // Places and fills every row for the current first record.
    void Layout();

    int Count() const { return count_; }
    int CurrentIndex() const { return current_; }

private:
    int count_ = 0;
    int current_ = 0;
};

} // namespace hero
