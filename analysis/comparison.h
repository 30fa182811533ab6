// SPDX-License-Identifier: MIT
// Two runs of a firmware compared by meaning: their rows aligned by message (sequence_aligner.h:
// number and text, or the text alone for rows known by their text), the arguments of aligned
// rows compared by type and value under the rules of argument_rules.h, and the timing of each
// run (statistics.h) set side by side.
//
// What differs comes out in hunks, as a unified diff shows them: the lines that changed with up
// to `context` unchanged lines around them. Within a hunk the first alignment, by message alone,
// is refined: where rows were added or removed among rows of the same message, the rows are
// aligned again by message and arguments, so that removing "Step 2" of "Step 1, 2, 3" shows as
// that row missing rather than as "Step 2" changed into "Step 3" and "Step 3" missing. Rows
// left over on both sides with the same message become changed rows; a row missing in one place
// and added in another place of the same hunk or of one near it (kMoveRows), with the same
// arguments, has moved. Of the equally short
// alignments, the one that keeps a stretch of missing (or added) rows together is shown: a row
// kept between two such stretches moves to their end when the row there is the same.
//
// Feeding: the rows of run a while WantsA(), of run b while WantsB(), then EndA and EndB; hunks
// reach the sink while the rows stream in. Memory stays bounded: the aligner's windows of rows,
// hunks of at most kMaxHunkLines together (a longer one comes in pieces), and per message the
// timing.
//
// One thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analysis/argument_rules.h"
#include "analysis/message_index.h"
#include "analysis/sequence_aligner.h"
#include "analysis/statistics.h"
#include "analysis/trace_row.h"

namespace analysis {

// A row kept until the report has shown it: a copy of what a TraceRow points at.
class KeptRow {
  public:
    KeptRow() = default;
    KeptRow(const TraceRow& row, uint32_t message);
    KeptRow(KeptRow&&) = default;
    KeptRow& operator=(KeptRow&&) = default;

    uint64_t number = 0;
    int64_t timeMs = 0;
    uint32_t message = 0;  // the index of its message in the comparison's MessageIndex
    std::string text;
    std::span<const Argument> Args() const { return args_; }

  private:
    std::vector<Argument> args_;  // their chars point into chars_, which moves with them
    std::vector<char> chars_;
};

struct ReportLine {
    enum class Kind : uint8_t { kSame, kChanged, kMissing, kAdded };
    Kind kind = Kind::kSame;
    KeptRow a;                      // kSame, kChanged, kMissing
    KeptRow b;                      // kSame, kChanged, kAdded
    std::vector<size_t> differing;  // kChanged: the argument positions (from 0) that differ
    uint64_t movedRow = 0;          // a moved row: kMissing, the row of b; kAdded, the row of a
};

class ComparisonSink {
  public:
    virtual ~ComparisonSink() = default;
    // A hunk, or a piece of a long one (continued: it goes on from the piece before).
    virtual void Hunk(std::span<const ReportLine> lines, bool continued) = 0;
};

struct ComparisonOptions {
    std::vector<ArgumentRule> rules;
    std::vector<std::string> ignoreMessages;  // patterns: rows of these are left out
    ValueReading reading;
    size_t context = 3;
    SequenceAligner::Options alignment;
    // A change of timing beyond these makes the runs differ; -1: timing is only reported.
    int64_t timeToleranceMs = -1;
    double timeTolerancePercent = -1;
};

struct ComparisonCounts {
    uint64_t same = 0;  // rows aligned and the same under the rules
    uint64_t changed = 0;
    uint64_t missing = 0;  // in a only
    uint64_t added = 0;    // in b only
    uint64_t moved = 0;    // rows of a found elsewhere in b
};

// The time of a message's first row in each run, from the run's first row.
struct FirstTiming {
    uint32_t message = 0;  // in StatsA()
    int64_t aMs = 0, bMs = 0;
    bool beyond = false;  // beyond the time tolerance
};

// The durations of a message's blocks in each run (count 0: none closed there).
struct BlockTiming {
    uint32_t a = MessageIndex::kNone;  // in StatsA(), StatsB()
    uint32_t b = MessageIndex::kNone;
    bool beyond = false;
};

class Comparison {
  public:
    static constexpr size_t kMaxHunkLines = 4096;
    // Hunks closer than this many unchanged rows are reported together, so that a row missing
    // in one and added in the other is seen to have moved.
    static constexpr size_t kMoveRows = 64;

    Comparison(ComparisonOptions options, ComparisonSink& sink);

    bool WantsA() const { return aligner_.WantsA(); }
    bool WantsB() const { return aligner_.WantsB(); }
    void AddA(const TraceRow& row) { Add(0, row); }
    void AddB(const TraceRow& row) { Add(1, row); }
    void EndA();
    void EndB();

    // Gives run side's next row (side 0 is a, 1 is b); false at the run's end.
    using NextRow = std::function<bool(int side, TraceRow& row)>;
    // Feeds both runs from next as the comparison wants their rows, until both have ended;
    // after each round of rows, round (when given) may write what was reported so far, and
    // ends the feeding by returning false. False when round ended it, or when the comparison
    // wanted neither run before both had ended (which never happens).
    bool Feed(const NextRow& next, const std::function<bool()>& round = {});

    // Final once both runs have ended.
    const ComparisonCounts& Counts() const { return counts_; }
    const Statistics& StatsA() const { return stats_[0]; }
    const Statistics& StatsB() const { return stats_[1]; }
    // Messages of both runs, in the order of their first row in a.
    std::vector<FirstTiming> FirstTimes() const;
    // Messages whose blocks closed in either run, in the order of a, then those of b only.
    std::vector<BlockTiming> BlockTimes() const;
    // Rows differ, or a timing beyond its tolerance.
    bool Differs() const;
    // The message of a kept row (KeptRow::message).
    const MessageKey& Message(uint32_t index) const { return index_[index]; }

  private:
    void Add(int side, const TraceRow& row);
    void Step(EditOp op);
    void Line(ReportLine line);
    // The open hunk is complete: refined and held, for rows that moved between it and the
    // hunks near it.
    void Close();
    // The held hunks, their moved rows paired, go to the sink.
    void Release();
    void Flush();
    void Refine(std::vector<ReportLine>& lines);
    void Compact(std::vector<ReportLine>& lines);
    void PairMoves();
    bool Beyond(int64_t a, int64_t b) const;
    bool SameRow(const KeptRow& a, const KeptRow& b);

    ComparisonOptions options_;
    ComparisonSink& sink_;
    MessageIndex index_;
    ArgumentComparer arguments_;
    Statistics stats_[2];
    std::vector<uint8_t> ignored_;  // per message: 0 unknown, 1 compared, 2 left out
    std::deque<KeptRow> rows_[2];   // rows whose keys the aligner holds
    SequenceAligner aligner_;
    std::vector<ReportLine> lead_;  // same lines before a change, at most `context`
    std::vector<ReportLine> hunk_;
    bool open_ = false;
    bool continued_ = false;
    size_t trailing_ = 0;  // same lines since the hunk's last change
    struct Held {
        std::vector<ReportLine> lines;
        bool continued;
    };
    std::vector<Held> held_;  // closed hunks, each within kMoveRows of the next
    size_t heldLines_ = 0;
    size_t sinceChange_ = 0;  // same lines since the last change
    bool ended_[2] = {false, false};
    ComparisonCounts counts_;
};

}  // namespace analysis
