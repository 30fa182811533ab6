// SPDX-License-Identifier: MIT
#include "gui/model/filters/row_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "gui/model/rows/row_store.h"

using namespace std::string_literals;

namespace {

class RowSearch : public ::testing::Test {
  protected:
    // Rows "row 0", "row 1", ... except the given texts, all listed.
    void Fill(int count, const std::map<int, std::string>& texts) {
        for (int i = 0; i < count; ++i) {
            const auto text = texts.find(i);
            rows.ListRow(
                rows.AppendRow(text != texts.end() ? text->second : "row " + std::to_string(i), i));
        }
    }
    SearchResult Walk(const char* pattern, int32_t start) {
        Regex expression;
        EXPECT_TRUE(expression.Compile(pattern)) << pattern;
        return SearchListedRows(rows, expression, start, rows.ListedCount());
    }

    RowStore rows;
};

struct WalkCase {
    const char* name;
    int32_t start;
    int32_t match;  // the only matching position
    SearchOutcome outcome;
    int32_t found;
};

TEST_F(RowSearch, TheWalkStartsBelowTheSelectionAndLeavesTheRestartToTheCaller) {
    const WalkCase cases[] = {
        {"no selection, match at 7", -1, 7, SearchOutcome::kFound, 7},
        {"selection 5, match at 3", 5, 3, SearchOutcome::kAskRestart, -1},
        {"selection 5 is the match", 5, 5, SearchOutcome::kAskRestart, -1},
        {"selection 0 is the match", 0, 0, SearchOutcome::kNoMatches, -1},
        {"selection 0, match at 9", 0, 9, SearchOutcome::kFound, 9},
        {"last selected, match above", 9, 2, SearchOutcome::kAskRestart, -1},
        {"no selection, match at 0", -1, 0, SearchOutcome::kFound, 0},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        rows.Clear();
        Fill(10, {{c.match, "Watchdog TimeOut"}});
        const SearchResult result = Walk("timeout", c.start);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.position, c.found);
        // After the caller's Yes: the walk from the top finds the match.
        if (result.outcome == SearchOutcome::kAskRestart) {
            const SearchResult again = Walk("timeout", -1);
            EXPECT_EQ(again.outcome, SearchOutcome::kFound);
            EXPECT_EQ(again.position, c.match);
        }
    }
}

TEST_F(RowSearch, NothingToFindInAnEmptyList) {
    EXPECT_EQ(Walk("x", -1).outcome, SearchOutcome::kNoMatches);
    Fill(3, {});
    EXPECT_EQ(Walk("zzz", -1).outcome, SearchOutcome::kNoMatches);
    EXPECT_EQ(Walk("zzz", 2).outcome, SearchOutcome::kAskRestart);
}

TEST_F(RowSearch, OnlyListedRowsAreWalkedByListPosition) {
    for (const char* text : {"Alpha", "hidden match", "Beta", "match here", "Gamma"})
        rows.AppendRow(text, 0);
    for (int row : {0, 2, 3, 4})
        rows.ListRow(row);
    const SearchResult result = Walk("match", -1);
    EXPECT_EQ(result.outcome, SearchOutcome::kFound);
    EXPECT_EQ(result.position, 2);  // row 3
    EXPECT_EQ(Walk("hidden", -1).outcome, SearchOutcome::kNoMatches);
}

TEST_F(RowSearch, TheRowTextIsSearchedAsTheListShowsIt) {
    rows.ListRow(rows.AppendRow("\x20\xBB\x20\x20Step 1"s, 0));
    rows.ListRow(rows.AppendRow("first\nsecond"s, 0));
    rows.ListRow(rows.AppendRow("Alpha"s, 12'500));
    EXPECT_EQ(Walk("^ » +step", -1).position, 0);
    EXPECT_EQ(Walk("t.s", -1).position, 1);  // a dot matches the line break
    // Neither the Row column (1 to 3) nor the time column (12.500) is searched.
    EXPECT_EQ(Walk("^[123]$|12\\.500", -1).outcome, SearchOutcome::kNoMatches);
}

TEST_F(RowSearch, APositionBeyondTheListedRowsIsItsOwnRow) {
    // The placeholder row of a continuation is counted by the list before it is listed.
    rows.AppendRow("[?] 1000", 0);
    Regex expression;
    ASSERT_TRUE(expression.Compile("1000"));
    EXPECT_EQ(SearchListedRows(rows, expression, -1, 1).position, 0);
    EXPECT_EQ(SearchListedRows(rows, expression, -1, 2).position, 0);
    EXPECT_EQ(SearchListedRows(rows, expression, 0, 2).outcome, SearchOutcome::kNoMatches);
}

// Over several slices on worker threads the walk gives what the walk on this thread gives: the
// first match below the start, in whichever slice it lies, also with some rows not listed.
TEST_F(RowSearch, AWalkOnWorkersFindsTheFirstMatchBelowTheStart) {
    constexpr int32_t kRows = 4 * SearchPass::kSlicePositions + 1000;
    const int32_t matches[] = {70'000, 200'000, 200'001, kRows - 1};
    for (int32_t row = 0, m = 0; row < kRows; ++row) {
        const bool match = m < 4 && row == matches[m];
        m += match;
        rows.AppendRow(match ? "Watchdog timeout " + std::to_string(row) : "timer tick", row,
                       row % 3);
        if (row % 5 != 4) rows.ListRow(row);  // the walk goes by list position
    }
    Regex expression;
    ASSERT_TRUE(expression.Compile("time ?out"));
    for (const int32_t start :
         {-1, 0, 10, 55'999, 56'000, 159'999, 160'000, 160'001, 250'000, rows.ListedCount() - 1}) {
        SCOPED_TRACE(start);
        // The first listed match below the start, found by looking at every position.
        SearchResult expected{start <= 0 ? SearchOutcome::kNoMatches : SearchOutcome::kAskRestart,
                              -1};
        for (int32_t position = start + 1; position < rows.ListedCount(); ++position) {
            if (rows.rowText.body(static_cast<size_t>(rows.RowAt(position))).find("Watchdog") ==
                0) {
                expected = {SearchOutcome::kFound, position};
                break;
            }
        }
        const SearchResult here = SearchListedRows(rows, expression, start, rows.ListedCount());
        EXPECT_EQ(here.outcome, expected.outcome);
        EXPECT_EQ(here.position, expected.position);
        std::mutex lock;
        std::condition_variable woken;
        bool wake = false;
        SearchPass pass(rows, expression, start, rows.ListedCount(), 4, [&] {
            const std::lock_guard<std::mutex> guard(lock);
            wake = true;
            woken.notify_one();
        });
        for (;;) {
            std::unique_lock<std::mutex> guard(lock);
            woken.wait_for(guard, std::chrono::milliseconds(100), [&] { return wake; });
            wake = false;
            guard.unlock();
            if (pass.Collect()) break;
        }
        EXPECT_EQ(pass.Result().outcome, expected.outcome);
        EXPECT_EQ(pass.Result().position, expected.position);
    }
}

TEST(GotoRow, TheDialogOffersTheRowGoneToLastWithinTheRowCount) {
    struct Case {
        int32_t last;
        int32_t rows;
        long offered;
    } const cases[] = {{0, 10, 1}, {39, 50, 40}, {39, 10, 10}, {0, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(GotoOffer(c.last, c.rows), c.offered) << c.last << " of " << c.rows;
}

// The answer is a row number as the Row column shows it: with rows left out by the exclusive
// option it leads to the row itself, or to the nearest listed one, and says so when it is not
// there.
TEST(GotoRow, AnAnswerLeadsToTheRowWithThatNumberOrTheNearestListedOne) {
    RowStore rows;
    for (int32_t row = 0; row < 5000; ++row) {
        rows.AppendRow("row", row);
        // Listed: rows 0 to 9, then every hundredth (numbers 101, 201, ...), and the last.
        if (row < 10 || row % 100 == 0 || row == 4999) rows.ListRow(row);
    }
    using Kind = GotoTarget::Kind;
    const struct {
        long answer;
        Kind kind;
        int32_t position;
        int32_t row;
        const char* notice;
    } cases[] = {
        {1, Kind::kRow, 0, 0, ""},
        {10, Kind::kRow, 9, 9, ""},
        {1001, Kind::kRow, 19, 1000, ""},
        {1000, Kind::kNearest, 19, 1000,
         "Row 1,000 is not listed (the Exclusive option hides it): the nearest listed row, "
         "1,001, is shown."},
        {1051, Kind::kNearest, 19, 1000, nullptr},  // as near as 1101: the earlier
        {1052, Kind::kNearest, 20, 1100, nullptr},
        {11, Kind::kNearest, 9, 9, nullptr},
        {4990, Kind::kNearest, 59, 4999, nullptr},
        {5000, Kind::kRow, 59, 4999, ""},
        {5001, Kind::kNoSuchRow, -1, -1,
         "There is no row 5,001: the rows are numbered 1 to 5,000."},
        {0, Kind::kNoSuchRow, -1, -1, "There is no row 0: the rows are numbered 1 to 5,000."},
        {-3, Kind::kNoSuchRow, -1, -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const GotoTarget target = GotoRowNumber(rows, c.answer);
        EXPECT_EQ(target.kind, c.kind);
        EXPECT_EQ(target.position, c.position);
        EXPECT_EQ(target.row, c.row);
        if (c.notice != nullptr) EXPECT_EQ(GotoNotice(target, c.answer, rows.RowCount()), c.notice);
    }
    EXPECT_EQ(GotoRowNumber(RowStore(), 1).kind, Kind::kNothing);
}

}  // namespace
