// SPDX-License-Identifier: MIT
// Timing checks a run is held to, judged row by row as the rows come:
//   "A -> B within 5ms"           after every row of A, a row of B follows within 5 ms (one B
//                                 answers every A before it; exactly 5 ms is in time);
//   "Begin .. End < 50ms"         every block from a row of Begin to the row of End that closes
//                                 it lasts less than 50 ms ("<=" allows the limit itself); each
//                                 End closes the latest Begin not yet closed, so nested blocks
//                                 pair as they nest, and an End with no Begin open is passed by;
//   "Heartbeat* 8..12/s"          rows of Heartbeat* come 8 to 12 times in every second,
//                                 counted in whole seconds from the first of them on ("..12",
//                                 "8.." leave one side open; "/min", "/10s", "/500ms" count in
//                                 other windows); a window the trace did not finish does not
//                                 count, and a trace without any of them fails.
// A, B, Begin, End and the rate's messages are patterns over message texts (glob.h); rows of
// plain text are matched by their whole text. Times are whole milliseconds: "5ms", "1.5s",
// "2min".
//
// Everything is decided from the rows' reception times and the time the trace ended (Finish),
// never from the clock of the machine that runs the checks, so a replay of a recorded run gives
// the live run's verdict. A wait still open when the trace ends is a violation only once its
// limit had passed by then; otherwise it is undecided, and does not fail the check.
//
// Memory: the waits open at a time (a few bytes each, plus the text of the first), nothing per
// row otherwise. One thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/message_index.h"
#include "analysis/trace_row.h"

namespace analysis {

struct Expectation {
    enum class Kind : uint8_t { kFollows, kBlock, kRate };
    Kind kind = Kind::kFollows;
    std::string text;        // as the user wrote it
    std::string first;       // A, Begin, or the rate's messages
    std::string second;      // B, End
    int64_t limitMs = 0;     // kFollows, kBlock
    bool inclusive = false;  // kBlock with "<=": the limit itself is allowed
    bool hasMin = false, hasMax = false;
    double minCount = 0, maxCount = 0;  // kRate, rows per window
    int64_t windowMs = 1000;            // kRate
};

// "5ms", "5 ms", "1.5s", "2min" as whole milliseconds (0 included); false for anything else.
bool parse_duration(std::string_view text, int64_t& ms);

// Parse one check of --expect ("A -> B within TIME" or "BEGIN .. END < TIME") or of
// --expect-rate ("MESSAGES MIN..MAX/s"). False with the reason in error.
bool parse_expectation(std::string_view text, Expectation& out, std::string& error);
bool parse_rate_expectation(std::string_view text, Expectation& out, std::string& error);

// A row as a report names it.
struct RowSample {
    uint64_t number = 0;  // 0: no row
    int64_t timeMs = 0;
    std::string text;
};

enum class Violation : uint8_t {
    kNone,
    kLate,       // kFollows: B came, after the limit (other: that B)
    kMissing,    // kFollows: no B by the limit
    kTooLong,    // kBlock: End came at or after the limit (other: that End)
    kNotEnded,   // kBlock: the limit passed with no End
    kTooFew,     // kRate: a window held fewer rows than the minimum
    kTooMany,    // kRate: a window held more than the maximum
    kNeverSeen,  // kRate: no row matched in the whole trace
};

struct CheckResult {
    uint64_t checked = 0;           // waits judged (rows of A, blocks) or windows counted
    uint64_t violations = 0;        // of them
    uint64_t undecided = 0;         // waits still open at the end, their limit not yet passed
    int64_t longestMs = -1;         // kFollows, kBlock: the longest wait or block judged; -1: none
    uint64_t fewest = 0, most = 0;  // kRate: the fewest and most rows in a window counted

    // The first violation, in the order of the trace.
    Violation first = Violation::kNone;
    RowSample row;              // A or Begin; kRate: the window's first row of the messages
    RowSample other;            // the late B, the End
    int64_t measuredMs = 0;     // the wait or the duration (kLate, kTooLong)
    int64_t windowStartMs = 0;  // kRate: the window, and its count
    uint64_t windowCount = 0;

    bool Passed() const { return violations == 0; }
};

class TimingChecks {
  public:
    explicit TimingChecks(std::vector<Expectation> expectations);

    // Takes the next complete row.
    void Add(const TraceRow& row);
    // The trace ended at endMs, on the rows' clock and not before the last row. Once.
    void Finish(int64_t endMs);

    const std::vector<Expectation>& Expectations() const { return expectations_; }
    // One per expectation, in their order; final after Finish.
    const std::vector<CheckResult>& Results() const { return results_; }
    bool Failed() const;

  private:
    struct Wait {
        uint64_t number;
        int64_t timeMs;
    };
    struct Begin {
        RowSample row;
    };
    struct State {
        std::deque<Wait> waits;     // kFollows: rows of A not answered yet, oldest first
        RowSample firstWait;        // the oldest wait's row while it is the first since an answer
        std::vector<Begin> begins;  // kBlock: open, innermost last
        bool started = false;       // kRate: the first row matched
        int64_t windowStartMs = 0;
        uint64_t windowCount = 0;
        RowSample windowFirst;
    };

    // Whether pattern p (2 per expectation: first, second) matches the row's message.
    bool Matches(const TraceRow& row, uint32_t message, size_t p);
    void Violate(size_t check, Violation kind, const RowSample& row, const RowSample* other,
                 int64_t measuredMs);
    void Follows(size_t check, const TraceRow& row, bool isA, bool isB);
    void Blocks(size_t check, const TraceRow& row, bool isBegin, bool isEnd);
    // Counts the windows that ended by timeMs.
    void Windows(size_t check, int64_t timeMs);
    // Judges windows that each held count rows, the first of them starting at startMs.
    void JudgeWindows(size_t check, uint64_t count, uint64_t windows, int64_t startMs,
                      const RowSample& first);

    std::vector<Expectation> expectations_;
    std::vector<CheckResult> results_;
    std::vector<State> states_;
    MessageIndex index_;
    std::vector<uint8_t> matches_;  // per message and pattern: 0 unknown, 1 no, 2 yes
    bool finished_ = false;
};

}  // namespace analysis
