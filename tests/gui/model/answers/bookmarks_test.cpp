// SPDX-License-Identifier: MIT
#include "gui/model/answers/bookmarks.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/model/rows/row_store.h"

namespace {

TEST(Bookmarks, ToggleSetsThemAllUnlessAllHaveOne) {
    Bookmarks marks;
    EXPECT_TRUE(marks.Toggle({5, 2}));
    EXPECT_EQ(marks.Rows(), (std::vector<int32_t>{2, 5}));
    EXPECT_TRUE(marks.Toggle({2, 9, 9}));  // 9 had none: all get one
    EXPECT_EQ(marks.Rows(), (std::vector<int32_t>{2, 5, 9}));
    EXPECT_FALSE(marks.Toggle({9, 2}));
    EXPECT_EQ(marks.Rows(), (std::vector<int32_t>{5}));
    marks.Set({40, 7, 7, 3, 100}, 50);  // a capture's, beyond its rows left out
    EXPECT_EQ(marks.RowNumbers(), (std::vector<uint32_t>{3, 7, 40}));
}

// F2 and Shift+F2: the next bookmarked row the list shows, round the end, the row itself last.
TEST(Bookmarks, NextGoesRoundTheListedRows) {
    RowStore rows;
    for (int i = 0; i < 10; ++i)
        rows.AppendRow("r", i);
    for (int row : {0, 1, 3, 4, 6, 7, 8})  // 2, 5 and 9 are not listed
        rows.ListRow(row);
    Bookmarks marks;
    marks.Toggle({2, 3, 7, 9});
    const struct {
        int32_t from;
        bool backwards;
        int32_t next;
    } cases[] = {{0, false, 3}, {3, false, 7}, {7, false, 3}, {8, false, 3}, {-1, false, 3},
                 {8, true, 7},  {7, true, 3},  {3, true, 7},  {10, true, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(marks.Next(rows, c.from, c.backwards), c.next);
    }
    Bookmarks only;
    only.Toggle({5});
    EXPECT_FALSE(only.Next(rows, 0, false)) << "its row is not listed";
    EXPECT_FALSE(Bookmarks().Next(rows, 0, true));
}

}  // namespace
