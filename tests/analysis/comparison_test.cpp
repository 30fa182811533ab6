// SPDX-License-Identifier: MIT
#include "analysis/comparison.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "analysis/argument_rules.h"
#include "sim/sim_messages.h"
#include "sim/trace_generator.h"
#include "tests/analysis/decoded_rows.h"
#include "tests/support/trace_builder.h"

namespace {

using analysis::Comparison;
using analysis::ComparisonOptions;
using analysis::ReportLine;
using analysis_testing::DecodedRow;
using analysis_testing::DecodedRows;
using Kind = ReportLine::Kind;

// Checks the comparison of two runs by taking a simulated trace, copying it, making one known
// change to the copy and looking at the counts, hunks and block timings that come out. The helper
// compare renumbers both runs, feeds them to a Comparison and gathers all results in an Outcome
// that outlives it. Copied rows still view the strings and arguments of their source, so they must
// pass through repoint before use, which compare does for both runs. The last test covers the
// argument rules on their own: how they are parsed and how they judge single rows.
const std::map<uint16_t, std::string> kNames = {
    {SIM_BOOT, "System boot, firmware"},
    {SIM_SENSOR, "Sensor reading: channel, raw, celsius"},
    {SIM_HEARTBEAT, "Heartbeat, uptime (ms)"},
    {SIM_TXN_BEGIN, "Begin transaction"},
    {SIM_TXN_STEP, "Step"},
    {SIM_TXN_END, "End transaction, status"},
    {SIM_COMMAND, "User command"}};

// A run of the simulated target: its rows, each event 10 ms after the one before.
std::deque<DecodedRow> simulated_run(size_t events) {
    DecodedRows decoded(kNames);
    // The fixed seed gives the same rows on every run, so the fixed indexes used by the tests keep
    // meeting the same rows.
    TraceGenerator generator({9, false});
    for (size_t i = 0; i < events; ++i) {
        std::string event;
        // The same time is the target's uptime and the rows' receive time: event 150 is at 1500
        // ms. The argument counts events, not rows, so tests take the number of rows from size().
        generator.Next(event, static_cast<uint32_t>(i * 10));
        decoded.Decode(event, static_cast<int64_t>(i * 10));
    }
    return decoded.Rows();
}

// Points a copied row's views at its own fields again.
void repoint(DecodedRow& r) {
    // After a copy these views still refer to the source row. An argument edited in the copy would
    // go unseen, and the views would dangle once the source is gone.
    r.row.name = r.name;
    r.row.text = r.text;
    // Relies on r.chars having an entry for each argument.
    for (size_t i = 0; i < r.args.size(); ++i)
        r.args[i].chars = r.chars[i];
    r.row.args = r.args;
}

// Keeps its own copy of the fields the tests look at, because they are read after the Comparison
// is gone. Other fields of a copied line keep their defaults.
struct Collected : analysis::ComparisonSink {
    std::vector<std::vector<ReportLine>> hunks;
    void Hunk(std::span<const ReportLine> lines, bool continued) override {
        // A hunk may arrive in several calls: continued ones are appended to the last hunk, so the
        // first call must not be a continued one.
        if (!continued) hunks.emplace_back();
        for (const ReportLine& line : lines) {
            ReportLine copy;
            copy.kind = line.kind;
            copy.a.number = line.a.number;
            copy.b.number = line.b.number;
            copy.a.text = line.a.text;
            copy.b.text = line.b.text;
            copy.differing = line.differing;
            copy.movedRow = line.movedRow;
            hunks.back().push_back(std::move(copy));
        }
    }
    // The lines of every hunk that are no context.
    std::vector<const ReportLine*> Changes() const {
        // The pointers lead into hunks and hold only while the sink lives and gets no more lines.
        std::vector<const ReportLine*> out;
        for (const auto& h : hunks)
            for (const auto& l : h)
                if (l.kind != Kind::kSame) out.push_back(&l);
        return out;
    }
};

// What is left of a comparison once it has ended. blockNames runs parallel to blocks: entry i of
// one belongs to entry i of the other.
struct Outcome {
    analysis::ComparisonCounts counts;
    Collected sink;
    bool differs = false;
    std::vector<analysis::BlockTiming> blocks;
    std::vector<std::string> blockNames;
};

// Compares run a with run b, feeding them as a caller does: each while it is wanted.
std::unique_ptr<Outcome> compare(std::deque<DecodedRow>& a, std::deque<DecodedRow>& b,
                                 ComparisonOptions options = {}) {
    // The Comparison reports into the sink by reference; on the heap it keeps its address when the
    // result is handed to the caller.
    auto out = std::make_unique<Outcome>();
    Comparison comparison(options, out->sink);
    size_t i = 0, j = 0;
    for (uint64_t n = 0; n < a.size(); ++n) {
        repoint(a[n]);
        // Numbers restart at 1 after a test has inserted, removed or swapped rows, so the row at
        // index n is always number n + 1, in both runs.
        a[n].row.number = n + 1;
    }
    for (uint64_t n = 0; n < b.size(); ++n) {
        repoint(b[n]);
        b[n].row.number = n + 1;
    }
    // The comparison chooses which side to read next; the callback hands out that run's next row,
    // or false at its end. The rows handed out view the deques, which therefore stay unchanged
    // during the call.
    EXPECT_TRUE(comparison.Feed([&](int side, analysis::TraceRow& row) {
        std::deque<DecodedRow>& run = side == 0 ? a : b;
        size_t& next = side == 0 ? i : j;
        if (next == run.size()) return false;
        row = run[next++].row;
        return true;
    })) << "the comparison wants neither run";
    out->counts = comparison.Counts();
    out->differs = comparison.Differs();
    out->blocks = comparison.BlockTimes();
    // A block timing names its message only by an index into the statistics of run a, so the names
    // are fetched while the Comparison still exists.
    for (const auto& t : out->blocks)
        out->blockNames.push_back(comparison.StatsA().Messages()[t.a].key.name);
    return out;
}

// Returns the index of the first row at or after from with this message number, or rows.size()
// when there is none. Text rows have no number, hence the test of hasId first.
size_t find_row(const std::deque<DecodedRow>& rows, uint16_t id, size_t from) {
    for (size_t i = from; i < rows.size(); ++i)
        if (rows[i].row.hasId && rows[i].row.id == id) return i;
    return rows.size();
}

void expect_counts(const analysis::ComparisonCounts& c, uint64_t changed, uint64_t missing,
                   uint64_t added, uint64_t moved) {
    EXPECT_EQ(c.changed, changed);
    EXPECT_EQ(c.missing, missing);
    EXPECT_EQ(c.added, added);
    EXPECT_EQ(c.moved, moved);
}

TEST(Comparison, IdenticalRunsAreTheSame) {
    auto a = simulated_run(3000);
    auto b = a;
    const auto out = compare(a, b);
    expect_counts(out->counts, 0, 0, 0, 0);
    EXPECT_EQ(out->counts.same, a.size());
    EXPECT_TRUE(out->sink.hunks.empty());
    EXPECT_FALSE(out->differs);
}

TEST(Comparison, OneRowInsertedShowsInItsPlaceWithContext) {
    auto a = simulated_run(3000);
    auto b = a;
    const size_t at = 1500;
    DecodedRows extra(kNames);
    extra.Decode(testing_support::trace([] {
                     qt_msg(SIM_COMMAND);
                     qt_str("reboot");
                 }),
                 b[at].row.timeMs);
    // The new row takes index 1500 and so becomes number 1501 of b; what was row 1501 there
    // becomes 1502.
    b.insert(b.begin() + at, extra.Rows().front());
    const auto out = compare(a, b);
    expect_counts(out->counts, 0, 0, 1, 0);
    EXPECT_EQ(out->counts.same, a.size());
    ASSERT_EQ(out->sink.hunks.size(), 1u);
    const auto& hunk = out->sink.hunks[0];
    ASSERT_EQ(hunk.size(), 7u);  // three rows of context either side
    EXPECT_EQ(hunk[3].kind, Kind::kAdded);
    EXPECT_EQ(hunk[3].b.number, at + 1);
    EXPECT_EQ(hunk[3].b.text, "User command reboot");
    EXPECT_EQ(hunk[2].a.number, at);
    EXPECT_EQ(hunk[2].b.number, at);
    // From here on the two runs are one number apart: row 1501 of a is matched with row 1502 of b.
    EXPECT_EQ(hunk[4].a.number, at + 1);
    EXPECT_EQ(hunk[4].b.number, at + 2);
    EXPECT_TRUE(out->differs);
}

TEST(Comparison, ABlockOfAHundredRemovedIsMissingAsAWhole) {
    auto a = simulated_run(4000);
    auto b = a;
    // Where the first row removed and the first row kept differ: were they the same, either
    // could be the one missing.
    size_t at = 2000;
    while (a[at].text == a[at + 100].text)
        ++at;
    // If the loop above did not move at, this removes rows 2001 to 2100, the first and last
    // numbers expected below.
    b.erase(b.begin() + at, b.begin() + at + 100);
    const auto out = compare(a, b);
    expect_counts(out->counts, 0, 100, 0, 0);
    const auto changes = out->sink.Changes();
    ASSERT_EQ(changes.size(), 100u);
    EXPECT_EQ(changes.front()->a.number, at + 1);
    EXPECT_EQ(changes.back()->a.number, at + 100);
}

TEST(Comparison, TwoRowsSwappedHaveMoved) {
    auto a = simulated_run(2000);
    auto b = a;
    // A heartbeat and the row after it, of another message, change places.
    size_t at = find_row(b, SIM_HEARTBEAT, 1000);
    // Also stops the test when no heartbeat was found, as at is then b.size().
    ASSERT_LT(at + 1, b.size());
    ASSERT_NE(b[at + 1].row.id, SIM_HEARTBEAT);
    std::swap(b[at], b[at + 1]);
    const auto out = compare(a, b);
    // Of two neighbours that change places, one can stay matched while the other moves. That one
    // is reported twice, as missing and as added, but counted once as moved and not under missing
    // or added.
    expect_counts(out->counts, 0, 0, 0, 1);
    const auto changes = out->sink.Changes();
    ASSERT_EQ(changes.size(), 2u);
    // The order of the two lines is left open here. Should both be of one kind, one of the
    // assertions below fails.
    const ReportLine* missing = changes[0]->kind == Kind::kMissing ? changes[0] : changes[1];
    const ReportLine* added = changes[0]->kind == Kind::kAdded ? changes[0] : changes[1];
    ASSERT_EQ(missing->kind, Kind::kMissing);
    ASSERT_EQ(added->kind, Kind::kAdded);
    // movedRow holds the row's number in the other run, so the two lines point at each other.
    EXPECT_EQ(missing->movedRow, added->b.number);
    EXPECT_EQ(added->movedRow, missing->a.number);
    EXPECT_EQ(missing->a.text, added->b.text);
}

TEST(Comparison, AStretchMovedFurtherThanTheContextHasMoved) {
    auto a = simulated_run(2000);
    auto b = a;
    // Five rows taken out and put back twenty rows later: two hunks, one move.
    std::deque<DecodedRow> moved(b.begin() + 1000, b.begin() + 1005);
    b.erase(b.begin() + 1000, b.begin() + 1005);
    // The index applies to the shortened run: the twenty rows once at 1005 to 1024 are now at 1000
    // to 1019, and the five go in behind them. Twenty equal rows are more than the three of
    // context on either side, hence two hunks.
    b.insert(b.begin() + 1020, moved.begin(), moved.end());
    const auto out = compare(a, b);
    // Counts rows, not stretches, and each row once although it appears in two lines.
    expect_counts(out->counts, 0, 0, 0, 5);
    EXPECT_EQ(out->sink.hunks.size(), 2u);
    for (const ReportLine* line : out->sink.Changes())
        EXPECT_NE(line->movedRow, 0u) << line->a.text << line->b.text;
}

TEST(Comparison, AValueIsHeldToItsTolerance) {
    auto a = simulated_run(2000);
    const size_t at = find_row(a, SIM_SENSOR, 1000);
    // Returns a copy of the run in which only the third argument of one sensor row has changed.
    // The row's text keeps the old value, so the difference can be found only through the
    // arguments.
    const auto with_celsius_moved = [&](float by) {
        auto b = a;
        float celsius;
        std::memcpy(&celsius, b[at].args[2].value.raw, 4);
        celsius += by;
        std::memcpy(b[at].args[2].value.raw, &celsius, 4);
        return b;
    };
    std::string error;
    analysis::ArgumentRule rule;
    // Positions in a rule count from 1, while the differing indexes count from 0: position 3 here
    // is index 2 in the check below.
    ASSERT_TRUE(analysis::parse_tolerance("Sensor reading*:3=0.5", rule, error)) << error;
    ComparisonOptions tolerant;
    tolerant.rules = {rule};

    struct Case {
        float by;
        bool tolerance;
        uint64_t changed;
    };
    // With the tolerance of 0.5, a shift of 0.3 passes and 0.7 is a change; without a rule, 0.3 is
    // a change too.
    for (const Case c : {Case{0.3f, true, 0}, Case{0.7f, true, 1}, Case{0.3f, false, 1}}) {
        SCOPED_TRACE(c.by);
        auto b = with_celsius_moved(c.by);
        const auto out = compare(a, b, c.tolerance ? tolerant : ComparisonOptions{});
        expect_counts(out->counts, c.changed, 0, 0, 0);
        EXPECT_EQ(out->differs, c.changed != 0);
        if (c.changed == 0) continue;
        const auto changes = out->sink.Changes();
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0]->a.number, at + 1);
        EXPECT_EQ(changes[0]->differing, std::vector<size_t>{2});
    }
}

TEST(Comparison, ARowRemovedAmongRowsOfItsMessageIsTheOneMissing) {
    DecodedRows steps(kNames);
    // Builds one transaction with a step row for each number, all at time 0, so that runs differ
    // in nothing but their steps.
    const auto run = [&](std::vector<int> numbers) {
        DecodedRows d(kNames);
        d.Decode(testing_support::trace([&] {
                     qt_msg_open(SIM_TXN_BEGIN);
                     for (int n : numbers) {
                         qt_msg(SIM_TXN_STEP);
                         qt_u8(static_cast<uint8_t>(n));
                     }
                     qt_msg_close(SIM_TXN_END);
                 }),
                 0);
        return d.Rows();
    };
    auto a = run({1, 2, 3, 4});
    auto b = run({1, 3, 4});
    const auto out = compare(a, b);
    // Matching by message alone could pair Step 2 with Step 3 and Step 3 with Step 4, giving two
    // changes and Step 4 as missing. The values must decide which row has gone.
    expect_counts(out->counts, 0, 1, 0, 0);
    const auto changes = out->sink.Changes();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]->a.text, "Step 2");
}

TEST(Comparison, ADurationGrownPastTheTimeToleranceDiffers) {
    auto a = simulated_run(2000);
    auto b = a;
    // One transaction ends 40 ms later.
    const size_t begin = find_row(b, SIM_TXN_BEGIN, 1000);
    // When no transaction is found, begin is b.size() and so is end; the one assertion below
    // covers both searches.
    const size_t end = find_row(b, SIM_TXN_END, begin);
    ASSERT_LT(end, b.size());
    // Shifting the later rows as well keeps the spacing after the end as it was, so only blocks
    // open across this point get longer.
    for (size_t i = end; i < b.size(); ++i)
        b[i].row.timeMs += 40;

    const auto reported = compare(a, b);
    expect_counts(reported->counts, 0, 0, 0, 0);
    EXPECT_FALSE(reported->differs);  // timing is only reported without a tolerance

    ComparisonOptions options;
    // The 40 ms added above are well past these 10 ms.
    options.timeToleranceMs = 10;
    const auto judged = compare(a, b, options);
    EXPECT_TRUE(judged->differs);
    // Without this flag the test would pass even if no timing for the transaction had been
    // reported.
    bool found = false;
    for (size_t i = 0; i < judged->blocks.size(); ++i) {
        if (judged->blockNames[i] != "Begin transaction") continue;
        found = true;
        EXPECT_TRUE(judged->blocks[i].beyond);
    }
    EXPECT_TRUE(found);
}

TEST(Comparison, LongRunsAlignWindowByWindow) {
    auto a = simulated_run(20000);
    auto b = a;
    // Small windows, so that the changes fall across many of them.
    ComparisonOptions options;
    // Both edits, 60 rows removed and 40 added, are smaller than a window and below the edit
    // limit.
    options.alignment.window = 256;
    options.alignment.maxEdits = 128;
    // Removing at the higher index first leaves index 5000 where it was; the other way round, the
    // removal would hit rows shifted by 40.
    b.erase(b.begin() + 15000, b.begin() + 15060);  // 60 rows removed
    DecodedRows extra(kNames);
    for (int i = 0; i < 40; ++i)
        extra.Decode(testing_support::trace([] {
                         qt_msg(SIM_COMMAND);
                         qt_str("inserted");
                     }),
                     0);
    auto& inserted = extra.Rows();
    b.insert(b.begin() + 5000, inserted.begin(), inserted.end());  // 40 rows added
    const auto out = compare(a, b, options);
    expect_counts(out->counts, 0, 60, 40, 0);
    EXPECT_EQ(out->counts.same, a.size() - 60);
}

TEST(ArgumentRules, ParseAndHoldArgumentsToThem) {
    analysis::ArgumentRule rule;
    std::string error;
    ASSERT_TRUE(analysis::parse_ignore_args("Heartbeat*", rule, error));
    // Position 0 stands for every argument, whether the rule gives no position, as here, or a "*",
    // as further down.
    EXPECT_EQ(rule.position, 0u);
    ASSERT_TRUE(analysis::parse_ignore_args("Heartbeat*:2", rule, error));
    EXPECT_EQ(rule.messages, "Heartbeat*");
    EXPECT_EQ(rule.position, 2u);
    ASSERT_TRUE(analysis::parse_ignore_args("Sensor reading: ch*", rule, error));
    EXPECT_EQ(rule.messages, "Sensor reading: ch*");  // a colon of the pattern stays in it
    ASSERT_TRUE(analysis::parse_tolerance("Temp*:*=2.5%", rule, error));
    EXPECT_EQ(rule.position, 0u);
    EXPECT_TRUE(rule.relative);
    // The amount stays in percent, as written, and is not turned into 0.025.
    EXPECT_EQ(rule.amount, 2.5);
    // In turn: neither position nor amount, no amount, position 0, a position that is no number,
    // an empty amount, a negative amount and an empty pattern.
    for (const char* bad :
         {"Temp*", "Temp*:3", "Temp*:0=1", "Temp*:x=1", "Temp*:3=", "Temp*:3=-1", ":3=1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(analysis::parse_tolerance(bad, rule, error));
    }

    const auto rule_of = [](const char* text, bool ignore) {
        analysis::ArgumentRule r;
        std::string e;
        EXPECT_TRUE(ignore ? analysis::parse_ignore_args(text, r, e)
                           : analysis::parse_tolerance(text, r, e));
        return r;
    };
    // For messages matching T*, the first argument may differ by 0.5, the second by 10 % and the
    // third by anything; for H*, no argument counts.
    analysis::ArgumentComparer comparer({rule_of("T*:1=0.5", false), rule_of("T*:2=10%", false),
                                         rule_of("H*", true), rule_of("T*:3", true)},
                                        {});
    DecodedRows rows({{1, "Temp"}, {2, "Heartbeat"}});
    const auto emit = [&](int16_t x, double y, const char* s, bool extra) {
        rows.Decode(testing_support::trace([&] {
                        qt_msg(1);
                        qt_i16(x);
                        qt_double(y);
                        qt_str(s);
                        if (extra) qt_u8(1);
                    }),
                    0);
    };
    emit(10, 100, "a", false);  // 0: the reference
    emit(10, 110, "b", false);  // 1: within both tolerances, a different ignored string
    emit(11, 100, "a", false);  // 2: 1 more than the tolerance of 0.5
    // Shows that the percentage is taken of the reference: 10 % of 100 allows 10, less than the
    // difference of 11, whereas 10 % of 111 would allow 11.1.
    emit(10, 111, "a", false);  // 3: 11 % more
    emit(10, 100, "a", true);   // 4: an argument more
    rows.Decode(testing_support::trace([] {
                    qt_msg(1);
                    qt_i32(10);
                    qt_double(100);
                    qt_str("a");
                }),
                0);  // 5: the first argument of another type
    auto& r = rows.Rows();
    std::vector<size_t> differing;
    // Holds row i against row 0. A failed comparison replaces the contents of differing, so each
    // check below sees only its own result.
    const auto same = [&](size_t i) {
        return comparer.Same(0, "Temp", r[0].row.args, r[i].row.args, &differing);
    };
    // The second value is exactly 10 % above 100, so the limit itself still passes.
    EXPECT_TRUE(same(1));
    EXPECT_FALSE(same(2));
    EXPECT_EQ(differing, std::vector<size_t>{0});
    EXPECT_FALSE(same(3));
    EXPECT_EQ(differing, std::vector<size_t>{1});
    EXPECT_FALSE(same(4));
    // Index 3 exists in only one of the two rows; the argument without a counterpart is the one
    // reported.
    EXPECT_EQ(differing, std::vector<size_t>{3});
    EXPECT_FALSE(same(5));
    // Both values are 10, but one is 16 bits wide and the other 32: a tolerance does not make up
    // for a different type.
    EXPECT_EQ(differing, std::vector<size_t>{0});
    // Row 4 has one argument more than row 0; a rule that ignores every argument covers a
    // different count as well.
    EXPECT_TRUE(comparer.Same(1, "Heartbeat", r[0].row.args, r[4].row.args));
}

}  // namespace
