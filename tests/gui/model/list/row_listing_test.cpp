// SPDX-License-Identifier: MIT
#include "gui/model/list/row_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/model/answers/row_answers.h"
#include "gui/model/filters/row_filter.h"
#include "gui/model/rows/row_store.h"

namespace {

// Rows 0 to 6: block 0..5 holds block 2..4; row 6 stands after them.
class Listing : public ::testing::Test {
  protected:
    void SetUp() override {
        const struct {
            const char* text;
            int32_t level;
        } rows[] = {{"Begin outer", 0}, {"Step b", 1},    {"Begin inner", 1}, {"Step d", 2},
                    {"End inner", 2},   {"End outer", 1}, {"Idle", 0}};
        for (const auto& r : rows)
            store.AppendRow(r.text, 0, r.level);
        answers.Follow(store, store.RowCount(), 0);
        ASSERT_EQ(answers.Blocks().Blocks().size(), 2u);
        listing.SetFolds(answers.Blocks(), folds);
    }
    std::vector<int32_t> Listed(bool exclusive = false) {
        RowIndexList into;
        GatherListedRows(store, filters, exclusive, &listing, 0, store.RowCount(), into);
        return {into.begin(), into.end()};
    }
    void Quick(const char* text) {
        Regex expression;
        ASSERT_TRUE(CompileQuickFilter(text, expression));
        listing.SetQuickFilter(expression, matches);
        matches.Clear();
        for (int32_t row = 0; row < store.RowCount(); ++row)
            listing.ListsNewRow(store, row, kNoFilter, false);
    }

    RowStore store;
    RowAnswers answers;
    RowFolds folds;
    QuickMatches matches;
    RowListing listing;
    FilterSet filters;
};

// A folded block leaves out the rows after its first one, inner folds included; a fold hides
// nothing when its first row is not listed (the quick filter left it out), so every fold can
// be opened from the list.
TEST_F(Listing, FoldsHideTheRowsAfterAListedFirstRow) {
    EXPECT_EQ(Listed(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    folds.Set(2, true);
    EXPECT_EQ(Listed(), (std::vector<int32_t>{0, 1, 2, 5, 6}));
    folds.Set(0, true);
    EXPECT_EQ(Listed(), (std::vector<int32_t>{0, 6}));
    folds.Set(2, false);
    EXPECT_EQ(Listed(), (std::vector<int32_t>{0, 6}));
    folds.Set(0, false);
    folds.Set(6, true);  // no block begins there
    EXPECT_EQ(Listed(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(listing.ListsAtOnce(false));

    Quick("step");
    EXPECT_FALSE(listing.ListsAtOnce(false));
    EXPECT_EQ(Listed(), (std::vector<int32_t>{1, 3}));
    folds.Set(0, true);
    EXPECT_EQ(Listed(), (std::vector<int32_t>{1, 3})) << "row 0 is not listed: its fold hides none";
    Quick("/inner|step");
    folds.Set(0, false);
    folds.Set(2, true);
    EXPECT_EQ(Listed(), (std::vector<int32_t>{1, 2}));
    listing.ClearQuickFilter();
    EXPECT_EQ(Listed(), (std::vector<int32_t>{0, 1, 2, 5, 6}));
}

// With the exclusive option a row must pass the filters as well as the quick filter.
TEST_F(Listing, TheQuickFilterNarrowsTheExclusiveListing) {
    ConfigRecord config;
    SetFilter(config.filters[0], true, "begin|idle", wxColour(255, 0, 0));
    filters = FilterSet(config.filters);
    EXPECT_EQ(Listed(true), (std::vector<int32_t>{0, 2, 6}));
    Quick("/outer|idle");
    EXPECT_EQ(Listed(true), (std::vector<int32_t>{0, 6}));
    EXPECT_TRUE(listing.ListsNewRow(store, 6, 0, true));
    EXPECT_FALSE(listing.ListsNewRow(store, 6, kNoFilter, true));
    EXPECT_FALSE(listing.ListsNewRow(store, 2, 0, true));
}

}  // namespace
