// SPDX-License-Identifier: MIT
// What the viewer answers about its rows: the statistics per message, argument and block
// (analysis/statistics.h) and the blocks (block_index.h), kept up to date as rows complete.
//
// Rows are taken once each, in order, when they are complete (the next row has begun, or the
// line has fallen quiet): Follow takes them one by one on the owner's thread, which costs a few
// hundred nanoseconds a row. Many rows at once (a loaded file, an opened capture) are taken by
// a RowAnswersPass instead: statistics of slices of rows made on worker threads and merged in
// order, the blocks then placed from the levels the slices noted. Both give the very answers of
// taking every row in turn.
//
// The block durations are differences of the rows' reception times, in milliseconds.
//
// Threads: the owner's (the GUI thread), which owns the rows; a pass's workers read the rows,
// which must not change while it runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/statistics.h"
#include "analysis/text_split.h"
#include "gui/model/answers/block_index.h"
#include "gui/model/jobs/job.h"

struct RowStore;

class RowAnswers {
  public:
    explicit RowAnswers(analysis::ValueReading reading = {})
        : reading_(reading), stats_(reading, false) {}

    // Forgets every row (the trace was cleared or replaced). The first rowsKnownByText rows
    // that come are known only by their texts (a loaded trace file's), taken apart by splitter
    // (which the answers keep).
    void Clear(int32_t rowsKnownByText = 0, analysis::TextSplitter splitter = {});

    // Takes rows [Taken(), completeRows) one by one. levelAfter: the nesting level after the
    // last of them, when it is known (the line has fallen quiet and every row is complete), so
    // that the last message row is placed too.
    void Follow(const RowStore& rows, int32_t completeRows, std::optional<int32_t> levelAfter);
    // The rows taken so far: rows [0, Taken()).
    int32_t Taken() const { return taken_; }
    // The first rows of the blocks that Follow has closed since the last call (their markers
    // change), in the order they closed.
    std::vector<int32_t> TakeClosedBlocks() { return std::exchange(closedLately_, {}); }

    const analysis::Statistics& Statistics() const { return stats_; }
    const BlockIndex& Blocks() const { return blocks_; }
    analysis::ValueReading Reading() const { return reading_; }

  private:
    friend class RowAnswersPass;
    // A message row the block index takes: its row, level and statistics entry.
    struct LevelRow {
        int32_t row;
        int32_t level;
        uint32_t entry;
    };
    void TakeLevelRow(const RowStore& rows, const LevelRow& row);
    void TakeClosed(const RowStore& rows, const IndexedBlock& closed);
    void FollowRow(const RowStore& rows, const LevelRow& row);

    analysis::ValueReading reading_;
    analysis::Statistics stats_;
    BlockIndex blocks_;
    int32_t taken_ = 0;
    int32_t knownByText_ = 0;
    analysis::TextSplitter splitter_;
    std::vector<int32_t> closedLately_;
};

class RowAnswersPass {
  public:
    static constexpr int32_t kSliceRows = 1 << 16;

    // Starts taking rows [answers.Taken(), end) of rows on worker threads (threads 0: one a
    // core); a pass of one slice or less runs in the constructor. The pass keeps references to
    // rows and answers, which must stay in place while it lives. wake: the job's, on a worker.
    RowAnswersPass(const RowStore& rows, RowAnswers& answers, int32_t end, int threads,
                   std::function<void()> wake);
    ~RowAnswersPass() { Cancel(); }
    RowAnswersPass(const RowAnswersPass&) = delete;
    RowAnswersPass& operator=(const RowAnswersPass&) = delete;

    // Merges the slices finished since the last call, in order, into the answers, until the
    // time until has passed (placing the blocks of many rows, paged rows read again, takes
    // seconds); true once every row has been taken. Ready tells whether a finished slice is
    // left to merge, which no wake announces again.
    bool Collect(
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
    bool Ready() const { return merged_ < job_->Slices() && job_->SliceFinished(merged_); }
    int Percent() const { return job_->Percent(); }
    // Waits until every slice is taken by the workers (then Collect merges them all).
    void Wait() { job_->Wait(); }
    // Stops the workers and waits for them (also the destructor); the answers keep the slices
    // merged so far, and the rows after them are taken later.
    void Cancel() { job_->Stop(); }

  private:
    struct Slice {
        std::unique_ptr<analysis::Statistics> stats;
        std::vector<RowAnswers::LevelRow> levels;  // entries are the slice's own
        std::vector<uint32_t> entries;  // the answers' entry of each of the slice's, once merged
        size_t levelsTaken = 0;
    };

    const RowStore& rows_;
    RowAnswers& answers_;
    const int32_t begin_;
    const int32_t end_;
    std::vector<Slice> slices_;
    int32_t merged_ = 0;
    std::unique_ptr<Job> job_;
};
