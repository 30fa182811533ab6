// SPDX-License-Identifier: MIT
#include "gui/model/rows/row_runs.h"
#include "gui/model/rows/row_matches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The same rows in a plain vector and in runs, read every way the store reads them.
void ExpectSameAs(const RowRunList& runs, const std::vector<int32_t>& rows) {
    // The sizes must agree before anything is indexed below. A failed ASSERT leaves only this
    // helper, so the calling test goes on.
    ASSERT_EQ(runs.size(), rows.size());
    EXPECT_EQ(std::vector<int32_t>(runs.begin(), runs.end()), rows);
    // The step grows with the position: 0 to 7 one by one, then 9, 11, 13, 15, 18 and so on, which
    // keeps the check of 5000 rows short.
    for (size_t p = 0; p < rows.size(); p += 1 + p / 7)
        ASSERT_EQ(runs[p], rows[p]) << p;
    if (!rows.empty()) EXPECT_EQ(runs.back(), rows.back());
    // The probes fall before the first row, on rows, in gaps and past the last row, where 100000
    // must give the size. On an emptied list every probe must give 0.
    for (int32_t probe : {-1, 0, 1, 5, 63, 64, 1000, 4095, 100000}) {
        const auto in = std::lower_bound(runs.begin(), runs.end(), probe) - runs.begin();
        const auto expected = std::lower_bound(rows.begin(), rows.end(), probe) - rows.begin();
        EXPECT_EQ(in, expected) << probe;
    }
}

TEST(RowRunList, ReadsAsTheRowsItWasGivenWhateverTheirRuns) {
    struct Case {
        const char* what;
        int gapEvery;  // a gap after every gapEvery-th row (0: one run)
    };
    for (const Case& c : {Case{"every row, one run", 0}, Case{"every other row", 1},
                          Case{"runs of five", 5}, Case{"random gaps", -1}}) {
        SCOPED_TRACE(c.what);
        std::mt19937 random(7);
        std::vector<int32_t> rows;
        RowRunList runs;
        // A gap skips one row number before the row is added. With gapEvery 5 the rows are 1 to 5,
        // then 7 to 11; with 1 they are 1, 3, 5 and so on.
        for (int32_t row = 0, n = 0; rows.size() < 5000; ++row, ++n) {
            const bool gap =
                c.gapEvery > 0 ? n % c.gapEvery == 0 : c.gapEvery < 0 && random() % 3 == 0;
            if (gap) ++row;
            rows.push_back(row);
            runs.push_back(row);
        }
        ExpectSameAs(runs, rows);
        if (c.gapEvery == 0) EXPECT_EQ(runs.RunCount(), 1u);
        // Each cut starts from what the previous one left, so the ends of runs are trimmed
        // repeatedly until the list is empty.
        for (size_t keep : {size_t{4000}, size_t{129}, size_t{64}, size_t{1}, size_t{0}}) {
            runs.resize(keep);
            rows.resize(keep);
            ExpectSameAs(runs, rows);
        }
        // Row 10 is lower than many rows held before, so this fails if anything of the removed
        // runs is left behind.
        runs.push_back(10);
        EXPECT_EQ(std::vector<int32_t>(runs.begin(), runs.end()), std::vector<int32_t>{10});
    }
}

}  // namespace

TEST(RowMatchList, KeepsEveryRowsValueInHalfAByte) {
    RowMatchList matches;
    std::vector<uint8_t> expected;
    const uint8_t values[] = {0, 1, 2, 3, 4, 5, RowMatchList::kNotMatchedValue};
    // With 21 rows, an odd count, the last value has no partner to share its byte with.
    for (int i = 0; i < 21; ++i) {
        matches.push_back(values[i % 7]);
        expected.push_back(values[i % 7]);
    }
    // Row 3 goes from 3 to 5. The comparison of all rows further down also shows that its
    // neighbours kept their values.
    matches[3] = 5;  // through the write proxy
    expected[3] = 5;
    matches.back() = 2;
    expected.back() = 2;
    // A range from an odd row to an odd row, and one of one row.
    const uint8_t ranged[] = {4, RowMatchList::kNotMatchedValue, 0, 1, 5};
    // Covers rows 7 to 11, so both ends share a byte with a row outside the range that must not
    // change.
    matches.set(7, ranged, 5);
    std::copy(std::begin(ranged), std::end(ranged), expected.begin() + 7);
    matches.set(14, ranged, 1);
    expected[14] = ranged[0];
    EXPECT_EQ(std::vector<uint8_t>(matches.begin(), matches.end()), expected);
    for (size_t r = 0; r < expected.size(); ++r)
        EXPECT_EQ(matches[r], expected[r]) << r;
    matches.fill(RowMatchList::kNotMatchedValue);
    EXPECT_EQ(std::count(matches.begin(), matches.end(), RowMatchList::kNotMatchedValue), 21);
    // The arguments are count, then value: the list shrinks from 21 rows to three that hold 4.
    matches.assign(3, 4);
    EXPECT_EQ(std::vector<uint8_t>(matches.begin(), matches.end()),
              (std::vector<uint8_t>{4, 4, 4}));
}
