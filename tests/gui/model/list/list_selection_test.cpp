// SPDX-License-Identifier: MIT
#include "gui/model/list/list_selection.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Ranges = std::vector<ListSelection::Range>;

// The steps act on one selection, so each expected result builds on the step before. Ranges
// include both ends and stay sorted, apart and never adjacent: adding 6 to 7 between {5, 5} and
// {8, 9} touches both and leaves {5, 9}.
TEST(ListSelection, RangesMergeSplitAndCount) {
    struct Step {
        const char* what;
        bool add;
        // May be given in either order; 14 to 12 means 12 to 14.
        int64_t first, last;
        Ranges ranges;
    };
    const Step steps[] = {
        {"one item", true, 5, 5, {{5, 5}}},
        {"apart", true, 8, 9, {{5, 5}, {8, 9}}},
        {"touching joins", true, 6, 7, {{5, 9}}},
        {"given backwards", true, 14, 12, {{5, 9}, {12, 14}}},
        {"over two ranges", true, 0, 20, {{0, 20}}},
        {"the middle out", false, 3, 4, {{0, 2}, {5, 20}}},
        {"an end off", false, 18, 30, {{0, 2}, {5, 17}}},
        {"over a gap", false, 2, 5, {{0, 1}, {6, 17}}},
        {"nothing there", false, 40, 50, {{0, 1}, {6, 17}}},
    };
    ListSelection selection;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.add)
            selection.Add(step.first, step.last);
        else
            selection.Remove(step.first, step.last);
        EXPECT_EQ(selection.Ranges(), step.ranges);
        // Both ends count, so {0, 1} and {6, 17} make 2 + 12 = 14 items.
        int64_t count = 0;
        for (const auto& r : step.ranges)
            count += r.last - r.first + 1;
        EXPECT_EQ(selection.Count(), count);
    }
}

TEST(ListSelection, FindsItemsWithoutWalkingThem) {
    ListSelection selection;
    // -1 stands for no item, and Next(-1) starts the search from the top.
    EXPECT_EQ(selection.First(), -1);
    EXPECT_EQ(selection.Next(-1), -1);
    selection.Add(0, 2'000'000'000);  // Ctrl+A on a list of two thousand million items
    selection.Remove(10, 19);
    // Positions 0 to 2,000,000,000 are one more than two thousand million items, less the ten
    // taken out.
    EXPECT_EQ(selection.Count(), 2'000'000'001 - 10);
    EXPECT_EQ(selection.First(), 0);
    EXPECT_EQ(selection.Last(), 2'000'000'000);
    EXPECT_TRUE(selection.Contains(9));
    EXPECT_FALSE(selection.Contains(10));
    EXPECT_FALSE(selection.Contains(19));
    EXPECT_TRUE(selection.Contains(20));
    EXPECT_EQ(selection.Next(8), 9);
    // Next steps over the gap from 10 to 19.
    EXPECT_EQ(selection.Next(9), 20);
    EXPECT_EQ(selection.Next(2'000'000'000), -1);

    // A list that shrinks takes the selection beyond its end with it.
    selection.Truncate(15);
    // Positions from 15 on are dropped: the range from 20 goes entirely, while {0, 9} lies below
    // the cut and stays.
    EXPECT_EQ(selection.Ranges(), (Ranges{{0, 9}}));
    selection.Truncate(0);
    EXPECT_TRUE(selection.Empty());
    EXPECT_EQ(selection.Count(), 0);
}

}  // namespace
