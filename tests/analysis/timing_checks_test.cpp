// SPDX-License-Identifier: MIT
#include "analysis/timing_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using analysis::CheckResult;
using analysis::Expectation;
using analysis::TimingChecks;
using analysis::Violation;

// Runs one timing expectation at a time over a short list of named, timed rows and compares the
// verdict with a table. The check helper parses the expectation, numbers the rows, feeds them in
// and then finishes at a given end time, which decides what is still waiting. Most of the cases
// sit exactly on a limit or one millisecond past it. Further tests look at the figures of the
// first violation and at the texts the two parsers accept or refuse.
struct Row {
    int64_t ms;
    std::string name;
};

// The checks over rows named by their message text, the trace ending at endMs.
CheckResult check(const std::string& text, const std::vector<Row>& rows, int64_t endMs,
                  bool rate = false) {
    // The two kinds of expectation have separate parsers that fill the same structure, and the
    // flag picks one.
    Expectation e;
    std::string error;
    const bool parsed = rate ? analysis::parse_rate_expectation(text, e, error)
                             : analysis::parse_expectation(text, e, error);
    // A function that returns a value cannot use the ASSERT form, so a text that fails to parse is
    // reported and the run goes on.
    EXPECT_TRUE(parsed) << error;
    TimingChecks checks({e});
    uint64_t number = 0;
    for (const Row& r : rows) {
        analysis::TraceRow row;
        // Rows count from 1, which leaves 0 in the expected results to mean that no row is named.
        row.number = ++number;
        row.timeMs = r.ms;
        row.name = r.name;
        row.text = r.name;
        checks.Add(row);
    }
    // The end time settles what still waits: an A at 0 with a 5 ms limit is undecided if the trace
    // ends at 5, and missing its B if it ends at 6.
    checks.Finish(endMs);
    // With a single expectation, the verdict on the whole set has to agree with the verdict on
    // that one.
    EXPECT_EQ(checks.Failed(), !checks.Results()[0].Passed());
    return checks.Results()[0];
}

struct Case {
    const char* name;
    const char* check;
    std::vector<Row> rows;
    int64_t endMs;
    Violation first;  // kNone: passes
    // Outcomes still open at the end count as undecided and not as checked.
    uint64_t checked, violations, undecided;
    uint64_t row = 0, other = 0;  // the first violation's rows
    // Compared only for the late and too long cases, so other cases may leave it at 0.
    int64_t measuredMs = 0;
    bool rate = false;
};

// The counts can be followed by hand. In the gap check the waits are 200, 201 and 99 ms, so three
// are checked and the second is late, from row 2 to row 3; the beat at 500 has no successor before
// the end and is the undecided one.
const Case kCases[] = {
    // After every A, a B within 5 ms.
    {"exactly 5 ms", "A -> B within 5ms", {{0, "A"}, {5, "B"}}, 5, Violation::kNone, 1, 0, 0},
    {"5 ms + 1", "A -> B within 5ms", {{0, "A"}, {6, "B"}}, 6, Violation::kLate, 1, 1, 0, 1, 2, 6},
    {"the limit passes with no B",
     "A -> B within 5ms",
     {{0, "A"}, {6, "X"}, {7, "B"}},
     7,
     Violation::kMissing,
     1,
     1,
     0,
     1},
    {"one B answers every A before it, the late one fails",
     "A -> B within 5ms",
     {{0, "A"}, {3, "A"}, {7, "B"}},
     7,
     Violation::kLate,
     2,
     1,
     0,
     1,
     3,
     7},
    {"the end 5 ms after A: undecided",
     "A -> B within 5ms",
     {{0, "A"}},
     5,
     Violation::kNone,
     0,
     0,
     1},
    {"the end 6 ms after A: missing",
     "A -> B within 5ms",
     {{0, "A"}},
     6,
     Violation::kMissing,
     1,
     1,
     0,
     1},
    {"a B before any A answers nothing",
     "A -> B within 5ms",
     {{0, "B"}, {1, "A"}, {2, "B"}},
     2,
     Violation::kNone,
     1,
     0,
     0},
    {"a gap check: one message answers its own",
     "Beat* -> Beat* within 200ms",
     {{0, "Beat 1"}, {200, "Beat 2"}, {401, "Beat 3"}, {500, "Beat 4"}},
     500,
     Violation::kLate,
     3,
     1,
     1,
     2,
     3,
     201},
    // Blocks shorter than 50 ms.
    {"a block of 49 ms",
     "Begin .. End < 50ms",
     {{0, "Begin"}, {49, "End"}},
     49,
     Violation::kNone,
     1,
     0,
     0},
    {"a block of exactly 50 ms",
     "Begin .. End < 50ms",
     {{0, "Begin"}, {50, "End"}},
     50,
     Violation::kTooLong,
     1,
     1,
     0,
     1,
     2,
     50},
    {"<= allows the limit",
     "Begin .. End <= 50ms",
     {{0, "Begin"}, {50, "End"}},
     50,
     Violation::kNone,
     1,
     0,
     0},
    {"<= 50 ms + 1",
     "Begin .. End <= 50ms",
     {{0, "Begin"}, {51, "End"}},
     51,
     Violation::kTooLong,
     1,
     1,
     0,
     1,
     2,
     51},
    {"nested blocks pair as they nest",
     "Begin .. End < 50ms",
     {{0, "Begin"}, {10, "Begin"}, {20, "End"}, {70, "End"}},
     70,
     Violation::kTooLong,
     2,
     1,
     0,
     1,
     4,
     70},
    {"an End with no Begin is passed by",
     "Begin .. End < 50ms",
     {{0, "End"}, {1, "Begin"}, {2, "End"}},
     2,
     Violation::kNone,
     1,
     0,
     0},
    {"open at the end, under the limit",
     "Begin .. End < 50ms",
     {{0, "Begin"}},
     49,
     Violation::kNone,
     0,
     0,
     1},
    {"open at the end, at the limit",
     "Begin .. End < 50ms",
     {{0, "Begin"}},
     50,
     Violation::kNotEnded,
     1,
     1,
     0,
     1},
    // Rates, counted in windows from the first matching row.
    {"ten a second", "H* 8..12/s",
     [] {
         // 21 rows, from 0 to 2000 ms. Two full windows hold ten each, and the row at 2000 only
         // opens a third that never finishes, so two are checked.
         std::vector<Row> v;
         for (int ms = 0; ms <= 2000; ms += 100)
             v.push_back({ms, "H"});
         return v;
     }(),
     2000, Violation::kNone, 2, 0, 0, 0, 0, 0, true},
    {"a row at a window's end counts in the next", "H ..10/s",
     [] {
         // Of these eleven rows the one at 1000 belongs to the second window, which leaves the
         // first at its limit of ten. The end at 1999 is one millisecond short of finishing the
         // second.
         std::vector<Row> v;
         for (int ms = 0; ms <= 1000; ms += 100)
             v.push_back({ms, "H"});
         return v;
     }(),
     1999, Violation::kNone, 1, 0, 0, 0, 0, 0, true},
    {"eleven in the first second", "H ..10/s",
     [] {
         std::vector<Row> v;
         for (int ms = 0; ms < 1000; ms += 100)
             v.push_back({ms, "H"});
         // The eleventh row comes in the window's last millisecond, and the end at 1000 is just
         // enough to finish that window.
         v.push_back({999, "H"});
         return v;
     }(),
     1000, Violation::kTooMany, 1, 1, 0, 1, 0, 0, true},
    {"a gap of two empty seconds", "H 8../s",
     [] {
         std::vector<Row> v;
         for (int ms = 0; ms < 1000; ms += 100)
             v.push_back({ms, "H"});
         // A row that does not match still moves time on. The windows from 1000 and from 2000 are
         // finished and empty, which makes two violations, and the one from 3000 is still running.
         // The first violation names no row because its window has none.
         v.push_back({3500, "X"});
         return v;
     }(),
     3500, Violation::kTooFew, 3, 2, 0, 0, 0, 0, true},
    {"the unfinished window does not count",
     "H 8../s",
     {{0, "H"}, {100, "H"}},
     999,
     Violation::kNone,
     0,
     0,
     0,
     0,
     0,
     0,
     true},
    {"never seen", "H 8..12/s", {{0, "X"}}, 5000, Violation::kNeverSeen, 1, 1, 0, 0, 0, 0, true},
    {"per minute",
     "H 1..2/min",
     {{0, "H"}, {59999, "H"}, {60000, "H"}},
     120000,
     Violation::kNone,
     2,
     0,
     0,
     0,
     0,
     0,
     true},
};

// The row numbers are compared in every case, so a passing check must also leave them at 0.
TEST(TimingChecks, JudgeStreamsAtTheirBoundaries) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const CheckResult r = check(c.check, c.rows, c.endMs, c.rate);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.checked, c.checked);
        EXPECT_EQ(r.violations, c.violations);
        EXPECT_EQ(r.undecided, c.undecided);
        EXPECT_EQ(r.row.number, c.row);
        EXPECT_EQ(r.other.number, c.other);
        if (c.first == Violation::kLate || c.first == Violation::kTooLong) {
            EXPECT_EQ(r.measuredMs, c.measuredMs);
        }
    }
}

TEST(TimingChecks, ReportTheFirstViolationsRowsAndTheExtremes) {
    // The waits are 2, 7 and 10 ms. The result describes the first violation, 7 ms from row 3 to
    // row 4, and not the worst one.
    const CheckResult late = check(
        "A -> B within 5ms", {{0, "A"}, {2, "B"}, {10, "A"}, {17, "B"}, {20, "A"}, {30, "B"}}, 30);
    EXPECT_EQ(late.checked, 3u);
    EXPECT_EQ(late.violations, 2u);
    EXPECT_EQ(late.row.number, 3u);
    EXPECT_EQ(late.row.timeMs, 10);
    EXPECT_EQ(late.row.text, "A");
    EXPECT_EQ(late.other.number, 4u);
    EXPECT_EQ(late.measuredMs, 7);
    EXPECT_EQ(late.longestMs, 2);  // the longest wait that was met

    const CheckResult windows = check(
        "H 8..12/s",
        [] {
            std::vector<Row> v;
            // Thirty rows fill three windows with ten each.
            for (int ms = 0; ms < 3000; ms += 100)
                v.push_back({ms, "H"});
            // Half the pace gives the fourth window five rows, at 3000 to 3800, below the minimum
            // of eight.
            for (int ms = 3000; ms < 4000; ms += 200)
                v.push_back({ms, "H"});
            // Belongs to the next window. The end at the same time finishes the fourth window, so
            // four are checked.
            v.push_back({4000, "H"});
            return v;
        }(),
        4000, true);
    EXPECT_EQ(windows.checked, 4u);
    EXPECT_EQ(windows.violations, 1u);
    EXPECT_EQ(windows.first, Violation::kTooFew);
    EXPECT_EQ(windows.windowStartMs, 3000);
    EXPECT_EQ(windows.windowCount, 5u);
    EXPECT_EQ(windows.row.number, 31u);  // the window's first row
    EXPECT_EQ(windows.fewest, 5u);
    EXPECT_EQ(windows.most, 10u);
}

// Each accepted text shows one point of the syntax: spaces around the text are dropped, a fraction
// of a second becomes whole milliseconds, and units are converted, 2min to 120000.
TEST(TimingChecks, ParseWhatTheUserWrote) {
    Expectation e;
    std::string error;
    ASSERT_TRUE(
        analysis::parse_expectation(" Sensor read* -> Sensor reply within 1.5s ", e, error));
    EXPECT_EQ(e.kind, Expectation::Kind::kFollows);
    EXPECT_EQ(e.first, "Sensor read*");
    EXPECT_EQ(e.second, "Sensor reply");
    EXPECT_EQ(e.limitMs, 1500);
    ASSERT_TRUE(
        analysis::parse_expectation("Begin transaction .. End transaction* <= 2min", e, error));
    EXPECT_EQ(e.kind, Expectation::Kind::kBlock);
    EXPECT_EQ(e.first, "Begin transaction");
    EXPECT_EQ(e.second, "End transaction*");
    // Set by <=, which lets a block last exactly as long as the limit.
    EXPECT_TRUE(e.inclusive);
    EXPECT_EQ(e.limitMs, 120000);
    ASSERT_TRUE(analysis::parse_rate_expectation("Heartbeat, uptime* 8../10s", e, error));
    EXPECT_EQ(e.first, "Heartbeat, uptime*");
    EXPECT_TRUE(e.hasMin);
    // A range may leave one side open; this one has only a minimum, counted over windows of 10
    // seconds.
    EXPECT_FALSE(e.hasMax);
    EXPECT_EQ(e.minCount, 8);
    EXPECT_EQ(e.windowMs, 10000);
    ASSERT_TRUE(analysis::parse_rate_expectation("H 10/500ms", e, error));
    // A single count instead of a range sets both bounds.
    EXPECT_EQ(e.minCount, 10);
    EXPECT_EQ(e.maxCount, 10);
    EXPECT_EQ(e.windowMs, 500);

    // Among the refused texts, 0.5ms is not a whole number of milliseconds and " -> B" has nothing
    // before the arrow.
    for (const char* bad : {"A -> B", "A -> B within 5", "A -> B within 0.5ms", " -> B within 5ms",
                            "Begin .. End", "Begin .. End < 50 parsecs", "nothing at all"}) {
        SCOPED_TRACE(bad);
        // Emptied so that a message left from the previous text cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(analysis::parse_expectation(bad, e, error));
        // The message has to quote something the user can recognise: the arrow for the text that
        // starts with a space, and for the others their first three characters, such as "Beg".
        EXPECT_NE(error.find(bad[0] == ' ' ? "->" : std::string(bad).substr(0, 3)),
                  std::string::npos);
    }
    // Covers a missing unit, a range with neither bound, bounds in the wrong order, a missing
    // pattern, an unknown unit and a negative count.
    for (const char* bad :
         {"H 8..12", "H ../s", "H 12..8/s", "8..12/s", "H 8..12/fortnight", "H -1..2/s"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(analysis::parse_rate_expectation(bad, e, error));
    }
}

}  // namespace
