// The recycled list: which record each row shows, and where it sits, at a scroll position.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "kit/RecycledList.h"
#include "platform/engine/Node.h"

namespace hero::test {
namespace {

// Binds a list to real nodes and records what OnFill is told. The callback captures this, so a
// Fixture must stay where it was built and not be copied.
struct Fixture {
    // Owned by the scene root, as the screens' contents are.
    Node* content = Node::Create("RecycledListContent");
    RecycledList list;
    std::vector<int> shown; // record index per row, -1 for a hidden row
    int fills = 0;

    Fixture(int rows, float height, float offset) {
        list.Content = content;
        list.RowHeight = height;
        list.RowOffset = offset;
        for (int i = 0; i < rows; ++i)
            list.Rows.push_back(Node::Create("Row" + std::to_string(i), content));
        // -2 is neither a record index nor the -1 of a hidden row, so a row that was never filled
        // stands out in a comparison.
        shown.assign(rows, -2);
        list.OnFill = [this](Node* row, int slot, int index) {
            ++fills;
            shown[slot] = index;
            row->SetActive(index >= 0);
        };
    }
    // Moves the content only. Rows keep their records until Step or Reset is called.
    void ScrollTo(float y) { content->anchoredPosition.y = y; }
};

TEST(RecycledList, FirstIndexFollowsTheScrollAndNeverGoesNegative) {
    // The expected index is the number of whole rows scrolled past: 250 / 120 gives 2 and 412 /
    // 241 gives 1. Negative, NaN and zero-height input gives 0, and a huge offset is capped at a
    // value that still fits an int.
    const struct {
        float y, height;
        int expected;
    } cases[] = {
        {0.f, 120.f, 0},      {119.9f, 120.f, 0},  {120.f, 120.f, 1},   {250.f, 120.f, 2},
        {-80.f, 120.f, 0},    // pulled past the top
        {412.f, 241.f, 1},    // a boss list of three, opened at its bottom
        {500.f, 0.f, 0},      // no row height: no scrolling
        {std::numeric_limits<float>::quiet_NaN(), 120.f, 0},
        {1.0e30f, 120.f, 1000000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecycledList::FirstIndexAt(c.y, c.height), c.expected) << "y " << c.y << " height " << c.height;
}

TEST(RecycledList, RowsShowTheRecordsFromTheFirstVisibleOneAndHideThePastEnd) {
    // Row i sits at -(first + i) * 120. At y 370 the first record is 3, so the last row would need
    // record 6 of 6; it is hidden, yet still placed at -720.
    Fixture f(4, 120.f, 0.f);
    const struct {
        float y;
        std::vector<int> records;
        std::vector<float> rowY;
    } cases[] = {
        {0.f, {0, 1, 2, 3}, {0.f, -120.f, -240.f, -360.f}},
        {130.f, {1, 2, 3, 4}, {-120.f, -240.f, -360.f, -480.f}},
        {250.f, {2, 3, 4, 5}, {-240.f, -360.f, -480.f, -600.f}},
        {370.f, {3, 4, 5, -1}, {-360.f, -480.f, -600.f, -720.f}},
        {600.f, {5, -1, -1, -1}, {-600.f, -720.f, -840.f, -960.f}},
    };
    f.list.Reset(6);
    // At y 0 the first record does not change, so the first case checks the fill made by Reset,
    // and the later ones those made by Step.
    for (const auto& c : cases) {
        f.ScrollTo(c.y);
        f.list.Step();
        EXPECT_EQ(f.shown, c.records) << "at y " << c.y;
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(f.list.Rows[i]->anchoredPosition.y, c.rowY[i]) << "row " << i << " at y " << c.y;
            EXPECT_EQ(f.list.Rows[i]->activeSelf(), c.records[i] >= 0);
        }
    }
}

TEST(RecycledList, StepRefillsOnlyWhenTheFirstRecordChanges) {
    // The offset shifts every row: with first record 1, row 0 sits at -10 - 241 = -251.
    Fixture f(3, 241.f, -10.f);
    f.list.Reset(3);
    EXPECT_EQ(f.fills, 3);
    EXPECT_FLOAT_EQ(f.list.Rows[0]->anchoredPosition.y, -10.f);
    // 100 is less than one row of 241, so the first record stays 0 and no row is filled again. At
    // 300 it becomes 1 and all three rows are refilled, the hidden one included, which brings the
    // count to 6.
    f.ScrollTo(100.f);
    EXPECT_FALSE(f.list.Step());
    EXPECT_EQ(f.fills, 3);
    f.ScrollTo(300.f);
    EXPECT_TRUE(f.list.Step());
    EXPECT_EQ(f.list.CurrentIndex(), 1);
    EXPECT_EQ(f.fills, 6);
    EXPECT_FLOAT_EQ(f.list.Rows[0]->anchoredPosition.y, -251.f);
    EXPECT_EQ(f.shown, (std::vector<int>{1, 2, -1}));
}

TEST(RecycledList, ResetKeepsThePositionAndAShorterListHidesItsRows) {
    Fixture f(3, 120.f, 0.f);
    f.list.Reset(10);
    // 480 / 120 makes record 4 the first. Reset does not move the content, so with five records
    // left only record 4 is visible.
    f.ScrollTo(480.f);
    f.list.Step();
    EXPECT_EQ(f.shown, (std::vector<int>{4, 5, 6}));
    f.list.Reset(5); // a mail was collected while scrolled down
    EXPECT_EQ(f.shown, (std::vector<int>{4, -1, -1}));
    f.list.Reset(0);
    EXPECT_EQ(f.shown, (std::vector<int>{-1, -1, -1}));
    // A negative count is taken as an empty list.
    f.list.Reset(-3);
    EXPECT_EQ(f.list.Count(), 0);
}

} // namespace
} // namespace hero::test
