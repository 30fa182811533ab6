// SPDX-License-Identifier: MIT
#include "gui/model/filters/filter_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "gui/model/rows/row_store.h"
#include "tests/gui/model/filters/counting_filters.h"
#include "tests/gui/model/list/recording_list_view.h"

namespace {

// Checks that matching rows on worker threads gives what one thread gives, and that a cancelled
// pass leaves the remaining rows unmatched. The first test fills two stores with identical rows,
// matches one during a plain rebuild and the other through a pass, then compares the answers and
// the listings. The workers' answers reach the store through Collect, which the test thread
// repeats after each wake-up until it returns true. The wake-up counter is shared between the
// callback and the waiting thread under one mutex.
template <typename Container>
std::vector<int32_t> Ints(const Container& c) {
    return {c.begin(), c.end()};
}

// Rows of words the filters look for and bytes that need converting (the level marker, a
// Windows-1252 character, broken UTF-8), some of them empty.
void AddRandomRows(RowStore& rows, int32_t count, unsigned seed) {
    static const char* const kWords[] = {
        "Error", "crc", "\x20\xBB\x20\x20", "Step", "\x80", "\xC3", "warn", "12345",
        "ok",    " ",   "timeout"};
    std::mt19937 random(seed);
    // Both bounds are inclusive, hence the - 1: eleven words give indexes 0 to 10.
    std::uniform_int_distribution<size_t> word(0, std::size(kWords) - 1);
    std::uniform_int_distribution<int> length(0, 6);
    std::string text;
    for (int32_t row = 0; row < count; ++row) {
        text.clear();
        for (int n = length(random); n > 0; --n)
            text += kWords[word(random)];
        rows.AppendRow(text, row);
    }
}

// Waits on the pass's wake-ups, with a deadline, until Collect has taken every answer.
bool CollectAll(FilterPass& pass, RowStore& rows, std::mutex& mutex, std::condition_variable& woken,
                int& wakes) {
    // One deadline covers the whole loop, so a pass that keeps waking without finishing still ends
    // in a failure.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int seen = 0;
    while (!pass.Collect(rows)) {
        std::unique_lock<std::mutex> lock(mutex);
        // A wake-up that comes between Collect and the lock is not lost: wakes is then already
        // above seen and the wait returns at once. Several wake-ups may be answered by one
        // Collect.
        if (!woken.wait_until(lock, deadline, [&] { return wakes > seen; })) return false;
        seen = wakes;
    }
    return true;
}

TEST(FilterPass, WorkersGiveTheAnswersAndTheListingOfOneThread) {
    ConfigRecord config;
    const char* const expressions[] = {"error|crc", "^ » +step", "€", "[0-9]{4,}", "warn$"};
    for (size_t i = 0; i < kFilterCount; ++i)
        ASSERT_TRUE(SetFilter(config.filters[i], true, expressions[i], *wxRED));
    const FilterSet filters(config.filters);

    struct Case {
        int32_t rows;
        int32_t sliceRows;
        int threads;
    };
    // The sizes sit on the edges of slicing: no rows, one row, slices of one row, a short last
    // slice (1000 rows by 7 leave 6), a single row left over (65,537 by 65,536) and a slice larger
    // than the store.
    const Case cases[] = {
        {0, 16, 3},      {1, 16, 3},       {1000, 1, 4},         {1000, 7, 3},
        {4096, 4096, 8}, {70'000, 999, 8}, {65'537, 1 << 16, 2}, {5000, 100'000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, slices of " << c.sliceRows << ", "
                                        << c.threads << " threads");
        RowStore alone, workers;
        AddRandomRows(alone, c.rows, static_cast<unsigned>(c.rows));
        // The same seed as above gives both stores the same rows.
        AddRandomRows(workers, c.rows, static_cast<unsigned>(c.rows));
        RecordingListView aloneList, workersList;
        RebuildListedRows(alone, aloneList, filters, true);

        // Declared before the pass, so they are destroyed after it; its callback holds references
        // to all three.
        std::mutex mutex;
        std::condition_variable woken;
        int wakes = 0;
        FilterPass pass(workers, filters, {c.threads, c.sliceRows}, [&] {
            const std::lock_guard<std::mutex> lock(mutex);
            ++wakes;
            woken.notify_one();
        });
        ASSERT_TRUE(CollectAll(pass, workers, mutex, woken, wakes));
        EXPECT_EQ(pass.CollectedRows(), c.rows);
        // Compared before the rebuild below, which would match rows still lacking an answer and so
        // hide a gap.
        EXPECT_EQ(Ints(workers.rowMatch), Ints(alone.rowMatch));
        // With every answer in, the rebuild matches nothing itself.
        const CountingFilters counting(config.filters);
        RebuildListedRows(workers, workersList, counting, true);
        EXPECT_EQ(counting.matched, 0);
        EXPECT_EQ(Ints(workers.visibleRows), Ints(alone.visibleRows));
        EXPECT_EQ(workersList.itemCount, aloneList.itemCount);
    }
}

TEST(FilterPass, CancelStopsTheWorkersAndLeavesTheRestUnmatched) {
    ConfigRecord config;
    // A few microseconds a row: the rows take the workers about a second.
    ASSERT_TRUE(SetFilter(config.filters[0], true, "[a-z ]*[a-z ]*[a-z ]*[#%]", *wxRED));
    RowStore rows;
    // The text has only letters and spaces, so the search tries many ways to split it among the
    // three runs before failing for want of a # or %.
    for (int32_t row = 0; row < 300'000; ++row)
        rows.AppendRow("alpha sensor reading channel raw celsius", row);
    FilterPass pass(rows, FilterSet(config.filters), {2, 1024}, {});
    pass.Cancel();
    EXPECT_FALSE(pass.Collect(rows));
    EXPECT_LT(pass.CollectedRows(), rows.RowCount());
    // Every row is either collected or still marked kNotMatched; none may hold an answer that was
    // not counted.
    EXPECT_EQ(std::count(rows.rowMatch.begin(), rows.rowMatch.end(), kNotMatched),
              rows.RowCount() - pass.CollectedRows());
}

}  // namespace
