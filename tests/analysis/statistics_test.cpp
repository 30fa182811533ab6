// SPDX-License-Identifier: MIT
#include "analysis/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/durations.h"
#include "core/wire.h"
#include "sim/trace_generator.h"
#include "tests/analysis/decoded_rows.h"
#include "tests/support/trace_builder.h"

namespace {

using analysis::Argument;
using analysis::Durations;
using analysis::Statistics;
using analysis_testing::DecodedRows;

// The nearest-rank percentile of a sorted list, as the definition reads.
uint32_t nearest_rank(const std::vector<uint32_t>& sorted, unsigned percent) {
    // Adding 99 before the division rounds the rank up without floating point. For 4 values, 50
    // percent gives (200 + 99) / 100 = 2 and 99 percent gives 495 / 100 = 4.
    const size_t rank = (sorted.size() * percent + 99) / 100;
    // Ranks count from 1, hence the subtraction, and the floor of 1 keeps it from wrapping below
    // zero. The list must not be empty, since even rank 1 needs an element.
    return sorted[std::max<size_t>(rank, 1) - 1];
}

// Checks the percentiles first on four values that can be worked out by hand, then against
// nearest_rank over seeded random lists of several sizes.
TEST(Durations, PercentilesAreNearestRank) {
    Durations four;
    for (uint32_t ms : {4u, 1u, 3u, 2u})
        four.Add(ms);
    EXPECT_EQ(four.Percentile(50), 2u);  // the lower middle: 2 of 4 do not exceed it
    EXPECT_EQ(four.Percentile(99), 4u);
    EXPECT_EQ(four.Percentile(25), 1u);
    // With no durations there is no rank to take, and the answer is 0.
    EXPECT_EQ(Durations().Percentile(50), 0u);

    // Short and very long durations alike, against a sort of the same values.
    std::mt19937 rng(3);
    // The sizes around 100 are where the rounded rank steps: at 1 percent, 99 and 100 values both
    // give rank 1, but 101 values give (101 + 99) / 100 = 2.
    for (size_t n : {1u, 2u, 99u, 100u, 101u, 5000u}) {
        SCOPED_TRACE(n);
        Durations d;
        std::vector<uint32_t> all;
        for (size_t i = 0; i < n; ++i) {
            // About a third of the values lie between 4000 and 103999 ms and the rest below 50 ms.
            // In the large lists the median therefore falls among the short ones and the 90th
            // percentile among the long ones.
            const uint32_t ms = rng() % 3 == 0 ? 4000 + rng() % 100000 : rng() % 50;
            d.Add(ms);
            all.push_back(ms);
        }
        // nearest_rank indexes by rank, so the reference list has to be in order; the Durations
        // got the same values unsorted.
        std::sort(all.begin(), all.end());
        EXPECT_EQ(d.Count(), n);
        EXPECT_EQ(d.Min(), all.front());
        EXPECT_EQ(d.Max(), all.back());
        for (unsigned p : {1u, 50u, 90u, 99u, 100u})
            EXPECT_EQ(d.Percentile(p), nearest_rank(all, p)) << p;
    }
}

// Sends each argument through the real encoding and decoding before argument_number reads it, so
// the type and payload are those of a decoded row. The fixed-point cases can be worked by hand: -2
// with fraction 0x80 is -2 + 128/256 = -1.5, and 3 with 0x4000 is 3 + 16384/65536 = 3.25.
TEST(ArgumentNumber, ReadsEachTypeAsTheViewersShowIt) {
    struct Case {
        std::string bytes;  // a row: message 1, then the argument
        long double value;
        bool number;
        // Left out in all cases but one, which then use the default reading.
        analysis::ValueReading reading = {};
    };
    using testing_support::trace;
    const Case cases[] = {
        {trace([] { qt_msg(1), qt_i8(-128); }), -128, true},
        {trace([] { qt_msg(1), qt_u64(UINT64_MAX); }), 18446744073709551615.0L, true},
        {trace([] { qt_msg(1), qt_i64(INT64_MIN); }), -9223372036854775808.0L, true},
        {trace([] { qt_msg(1), qt_fix8_8(-2, 0x80); }), -1.5L, true},
        {trace([] { qt_msg(1), qt_float(21.5f); }), 21.5L, true},
        {trace([] { qt_msg(1), qt_fix16_16(3, 0x4000); }), 3.25L, true, {true, false}},
        {trace([] { qt_msg(1), qt_double(INFINITY); }), 0, false},
        {trace([] { qt_msg(1), qt_str("-12.5"); }), -12.5L, true},
        {trace([] { qt_msg(1), qt_str("1e3"); }), 1000, true},
        {trace([] { qt_msg(1), qt_str("v2.4"); }), 0, false},
        {trace([] { qt_msg(1), qt_str("0x10"); }), 0, false},
        {trace([] { qt_msg(1), qt_msg_cont(2); }), 0, false},
    };
    for (const Case& c : cases) {
        DecodedRows decoded;
        decoded.Decode(c.bytes, 0);
        auto& rows = decoded.Rows();
        // These two checks stop the test, because the lines below index the first row and its
        // first argument.
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(rows[0].row.args.size(), 1u);
        long double value = 0;
        const bool number = analysis::argument_number(rows[0].row.args[0], c.reading, value);
        SCOPED_TRACE(static_cast<int>(rows[0].row.args[0].value.type));
        EXPECT_EQ(number, c.number);
        // For an argument that is not a number the table's value is only a filler, so it is not
        // compared.
        if (number) {
            // Exact comparison works here because fractions such as 21.5 and -1.5 have an exact
            // binary form.
            EXPECT_EQ(value, c.value);
        }
    }
}

// The simulated target's trace, each event's bytes in reads of 7 bytes, 1 ms apart, so that
// blocks last some milliseconds.
DecodedRows simulated_rows(uint32_t seconds) {
    DecodedRows decoded;
    TraceGenerator generator({5, false});
    // The arrival time of the next read, kept apart from the uptime because long events take
    // longer to arrive than the 3 ms between two calls of the generator.
    int64_t now = 0;
    for (uint32_t uptime = 0; uptime < seconds * 1000; uptime += 3) {
        std::string event;
        generator.Next(event, uptime);
        // Time never runs backwards. An event of 50 bytes at uptime 0 takes 8 reads, at 0 to 7 ms,
        // so the event of uptime 3 starts at 8 and not at 3.
        now = std::max<int64_t>(now, uptime);
        for (size_t at = 0; at < event.size(); at += 7)
            decoded.Decode(event.substr(at, 7), now++);
    }
    // The rows' views are not set yet at this point. Callers get them from Rows() on the object
    // they receive, so the views point into that object's own strings.
    return decoded;
}

// Computes every figure a second time in the plainest way, by grouping the rows per message and
// walking each group, and compares it with what Statistics gathered in one pass.
TEST(Statistics, AgreeWithADirectComputationOverTheSameRows) {
    DecodedRows decoded = simulated_rows(40);
    auto& rows = decoded.Rows();
    Statistics stats;
    for (const auto& r : rows)
        stats.Add(r.row);

    // Each entry again, straight from the rows: its rows, then their facts.
    using Key = std::tuple<bool, bool, uint16_t, std::string>;
    // The pointers stay good because nothing is decoded after this point, so the deque of rows no
    // longer changes.
    std::map<Key, std::vector<const analysis::TraceRow*>> byMessage;
    // A plain text row has its whole text as its name. Such rows are filed under an empty name so
    // that they share one entry instead of making one for each different text.
    for (const auto& r : rows)
        byMessage[{r.row.isText, r.row.hasId, r.row.id, r.row.isText ? "" : r.name}].push_back(
            &r.row);
    const int64_t first = rows.front().row.timeMs, last = rows.back().row.timeMs;
    // A trace of over 30 s makes the last 10 s a real part of it, so that the recent rate and the
    // overall rate are different questions. It also keeps the divisor of the rate above zero.
    ASSERT_GT(last - first, 30000);
    // Together with the lookup of each key below, equal sizes mean that Statistics has no entry
    // beyond the expected ones.
    ASSERT_EQ(stats.Messages().size(), byMessage.size());
    EXPECT_EQ(stats.Rows(), rows.size());
    EXPECT_EQ(stats.FirstMs(), first);
    EXPECT_EQ(stats.LastMs(), last);

    // The blocks, by pairing each close with the latest open (the simulator nests correctly).
    std::map<Key, std::vector<uint32_t>> durations;
    // A stack of the blocks still open, the innermost last.
    std::vector<const analysis::TraceRow*> open;
    for (const auto& r : rows) {
        if (r.row.placement == analysis::RowPlacement::kOpen) open.push_back(&r.row);
        if (r.row.placement == analysis::RowPlacement::kClose) {
            // Taking the last element needs a non-empty stack, so this relies on no close coming
            // without its open.
            const analysis::TraceRow* o = open.back();
            open.pop_back();
            // The duration belongs to the message that opened the block, whatever message closed
            // it: an open at 100 ms and a close at 104 ms add 4 to the opener's list.
            durations[{false, true, o->id, std::string(o->name)}].push_back(
                static_cast<uint32_t>(r.row.timeMs - o->timeMs));
        }
    }
    // Without a single block the duration checks below would pass while comparing nothing.
    ASSERT_FALSE(durations.empty());

    size_t checkedArgs = 0;
    for (const auto& [key, list] : byMessage) {
        const uint32_t index =
            stats.Lookup({std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key)});
        // The index is used on the next line, so a missing entry has to end the test here.
        ASSERT_NE(index, analysis::MessageIndex::kNone);
        const analysis::MessageStats& m = stats.Messages()[index];
        SCOPED_TRACE(m.key.name);
        EXPECT_EQ(m.count, list.size());
        EXPECT_EQ(m.firstMs, list.front()->timeMs);
        EXPECT_EQ(m.lastMs, list.back()->timeMs);
        EXPECT_EQ(m.firstRow, list.front()->number);
        EXPECT_EQ(m.lastRow, list.back()->number);
        // Rows per second over the whole trace, from the first row of any message to the last, and
        // not over the span of this message alone.
        EXPECT_DOUBLE_EQ(stats.Rate(m), static_cast<double>(list.size()) * 1000.0 /
                                            static_cast<double>(last - first));
        // The window leaves out its start: with the last row at 40000 ms, a row at 30000 is too
        // old and one at 30001 counts. The count is then divided by the window's 10 seconds.
        const auto recent = std::count_if(
            list.begin(), list.end(), [&](const auto* row) { return row->timeMs > last - 10000; });
        EXPECT_DOUBLE_EQ(stats.RecentRate(m), static_cast<double>(recent) / 10.0);

        for (size_t position = 0; position < m.args.size(); ++position) {
            long double lo = INFINITY, hi = -INFINITY, sum = 0, lastValue = 0;
            uint64_t n = 0, loRow = 0, hiRow = 0;
            for (const auto* row : list) {
                long double v = 0;
                // Rows that have no argument at this position, or one that is not a number, are
                // passed over, so n can be smaller than the message's row count.
                if (position >= row->args.size() ||
                    !analysis::argument_number(row->args[position], {}, v))
                    continue;
                // The strict comparison keeps the earliest row on a tie: for 3, 1, 1 the minimum
                // belongs to the second row. The maximum is tested separately because the first
                // number has to set both.
                if (v < lo) lo = v, loRow = row->number;
                if (v > hi) hi = v, hiRow = row->number;
                sum += v;
                lastValue = v;
                ++n;
            }
            const analysis::ArgumentStats& a = m.args[position];
            EXPECT_EQ(a.count, n) << position;
            // The extremes and the mean mean nothing without a number, and the mean would divide
            // by zero.
            if (n == 0) continue;
            ++checkedArgs;
            EXPECT_EQ(a.min, lo);
            EXPECT_EQ(a.max, hi);
            EXPECT_EQ(a.minRow, loRow);
            EXPECT_EQ(a.maxRow, hiRow);
            EXPECT_EQ(a.last, lastValue);
            // The means may differ by rounding, so a relative tolerance is used; the small
            // absolute part serves means at or near zero.
            EXPECT_NEAR(static_cast<double>(a.Mean()), static_cast<double>(sum / n),
                        1e-9 * std::fabs(static_cast<double>(sum / n)) + 1e-12);
        }

        // A message that opened no block gets an empty list here. The list is a copy, so sorting
        // it leaves the map as it was.
        auto blocks = durations[key];
        EXPECT_EQ(m.durations.Count(), blocks.size());
        // nearest_rank and front() both need at least one value.
        if (blocks.empty()) continue;
        std::sort(blocks.begin(), blocks.end());
        EXPECT_EQ(m.durations.Min(), blocks.front());
        EXPECT_EQ(m.durations.Max(), blocks.back());
        EXPECT_EQ(m.durations.Percentile(50), nearest_rank(blocks, 50));
        EXPECT_EQ(m.durations.Percentile(99), nearest_rank(blocks, 99));
    }
    // Guards against a simulated trace with hardly any numeric arguments, for which the inner loop
    // would have checked next to nothing.
    EXPECT_GT(checkedArgs, 10u);
}

// Both messages arrive at 7 ms, so the trace spans no time and a rate would divide by zero. The
// counts still hold, and the rates are reported as not a number.
TEST(Statistics, RatesNeedATraceThatLasts) {
    DecodedRows decoded;
    decoded.Decode(testing_support::trace([] { qt_msg(1), qt_msg(1); }), 7);
    Statistics stats;
    for (const auto& r : decoded.Rows())
        stats.Add(r.row);
    ASSERT_EQ(stats.Messages().size(), 1u);
    EXPECT_EQ(stats.Messages()[0].count, 2u);
    EXPECT_TRUE(std::isnan(stats.Rate(stats.Messages()[0])));
    EXPECT_TRUE(std::isnan(stats.RecentRate(stats.Messages()[0])));
}

}  // namespace

// Every fact of two statistics, the sums within rounding (they are added in another order).
void ExpectSameStatistics(const Statistics& a, const Statistics& b) {
    // A failure here leaves only this function, which is enough to keep the loop below from
    // indexing past the shorter list.
    ASSERT_EQ(a.Messages().size(), b.Messages().size());
    EXPECT_EQ(a.Rows(), b.Rows());
    EXPECT_EQ(a.FirstMs(), b.FirstMs());
    EXPECT_EQ(a.LastMs(), b.LastMs());
    // Entries are compared by position, so both sides must have met the messages in the same
    // order, not merely hold the same set.
    for (size_t i = 0; i < a.Messages().size(); ++i) {
        const analysis::MessageStats& x = a.Messages()[i];
        const analysis::MessageStats& y = b.Messages()[i];
        SCOPED_TRACE(x.key.name);
        EXPECT_EQ(x.key, y.key);
        EXPECT_EQ(std::tie(x.count, x.firstMs, x.lastMs, x.firstRow, x.lastRow, x.recent),
                  std::tie(y.count, y.firstMs, y.lastMs, y.firstRow, y.lastRow, y.recent));
        ASSERT_EQ(x.args.size(), y.args.size());
        for (size_t p = 0; p < x.args.size(); ++p) {
            const analysis::ArgumentStats& u = x.args[p];
            const analysis::ArgumentStats& v = y.args[p];
            EXPECT_EQ(
                std::tie(u.type, u.count, u.min, u.max, u.last, u.minRow, u.maxRow, u.lastRow),
                std::tie(v.type, v.count, v.min, v.max, v.last, v.minRow, v.maxRow, v.lastRow))
                << p;
            // The sum is the one figure that may differ in its last digits, since adding run
            // totals rounds differently from adding value by value.
            EXPECT_NEAR(static_cast<double>(u.sum), static_cast<double>(v.sum),
                        1e-12 * std::fabs(static_cast<double>(v.sum)) + 1e-9);
        }
        EXPECT_EQ(x.durations.Count(), y.durations.Count());
        for (unsigned percent : {1u, 50u, 99u, 100u})
            EXPECT_EQ(x.durations.Percentile(percent), y.durations.Percentile(percent));
        EXPECT_EQ(x.durations.Min(), y.durations.Min());
    }
    // Over a trace that spans no time the rates are not numbers, and such a value is not equal
    // even to itself.
    if (a.Rows() > 0 && a.LastMs() > a.FirstMs()) {
        for (size_t i = 0; i < a.Messages().size(); ++i)
            EXPECT_EQ(a.RecentRate(a.Messages()[i]), b.RecentRate(b.Messages()[i]));
    }
}

// Statistics without blocks, made over consecutive runs of rows and merged in order, are those
// of all the rows taken one by one, at any cut: a run of one row, runs shorter than the last
// 10 s, one run for everything, an empty run. The durations are added by the owner.
TEST(Statistics, MergedRunsAreTheStatisticsOfAllTheRows) {
    DecodedRows decoded = simulated_rows(40);
    const auto& rows = decoded.Rows();
    // Adds the rows from begin up to but not including end. The index counts over the whole trace,
    // not within the run, so a row gets the same duration wherever the cuts fall.
    auto add = [&rows](Statistics& stats, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const uint32_t entry = stats.Add(rows[i].row);
            // Every fifth row adds a duration of 0 to 36 ms; row 40, for example, adds 40 % 37 =
            // 3.
            if (i % 5 == 0) stats.AddDuration(entry, static_cast<int64_t>(i % 37));
        }
    };
    Statistics direct({}, false);
    add(direct, 0, rows.size());
    ASSERT_GT(direct.Messages().size(), 3u);
    ASSERT_EQ(direct.Blocks().Open().size(), 0u);  // placements are not looked at

    for (size_t runRows : {size_t{1}, size_t{97}, size_t{5000}, rows.size()}) {
        SCOPED_TRACE(runRows);
        Statistics merged({}, false);
        Statistics empty({}, false);
        // Merged before the first row is known, the empty statistics must add neither an entry nor
        // a row.
        merged.Merge(empty);
        for (size_t begin = 0; begin < rows.size(); begin += runRows) {
            Statistics run({}, false);
            // The last run is cut at the end of the rows: 250 rows in runs of 97 would give 97, 97
            // and 56.
            add(run, begin, std::min(rows.size(), begin + runRows));
            std::vector<uint32_t> entries;
            // Fills entries with the place of each of the run's messages in the merged list. The
            // two numberings differ as soon as a run first meets the messages in another order.
            merged.Merge(run, &entries);
            ASSERT_EQ(entries.size(), run.Messages().size());
            for (size_t e = 0; e < entries.size(); ++e)
                EXPECT_EQ(merged.Messages()[entries[e]].key, run.Messages()[e].key);
        }
        ExpectSameStatistics(merged, direct);
    }
}
