// SPDX-License-Identifier: MIT
// Statistics of a trace, kept up to date row by row, so that a viewer can show them while rows
// arrive and a console run can print them at its end without going over the rows again:
//   per message: its count, its rate over the trace and over the last 10 s, its first and last
//   time (and rows);
//   per numeric argument of a message (by position): min, max, mean and last, and the rows of
//   the first minimum and maximum;
//   per message that opens blocks: the durations of the blocks it opened and closed (min,
//   median, p99, max; durations.h); the blocks still open are those of Blocks().
// Rows of plain text count together as one entry (isText, empty name).
//
// Times are the rows' reception times (TraceRow::timeMs); "the trace" runs from its first row
// to its last, and "the last 10 s" are the 10 s up to the last row. A rate needs a trace that
// lasts at least 1 ms; before that it is not a number.
//
// Memory: a few dozen bytes per message and argument position, the durations as durations.h
// keeps them, and 16 bytes per row of the last 10 s.
//
// A viewer that keeps the block structure itself (the desktop viewer folds blocks) makes the
// statistics without blocks: the rows' placements are ignored and it adds each closed block's
// duration with AddDuration. Statistics without blocks of consecutive runs of rows, made on
// several threads, merge into those of all the rows (Merge), exactly as if one had taken them
// all.
//
// One thread at a time: the one that feeds the rows.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "analysis/blocks.h"
#include "analysis/durations.h"
#include "analysis/message_index.h"
#include "analysis/trace_row.h"

namespace analysis {

struct ArgumentStats {
    uint8_t type = 0;    // the type of the last value at this position
    uint64_t count = 0;  // numeric values seen (argument_number)
    long double min = 0, max = 0, last = 0, sum = 0;
    uint64_t minRow = 0, maxRow = 0, lastRow = 0;

    long double Mean() const { return count == 0 ? 0 : sum / static_cast<long double>(count); }
};

struct MessageStats {
    MessageKey key;
    uint64_t count = 0;
    int64_t firstMs = 0, lastMs = 0;
    uint64_t firstRow = 0, lastRow = 0;
    std::vector<ArgumentStats> args;  // by position; positions never numeric have count 0
    Durations durations;              // of the closed blocks this message opened
    uint64_t recent = 0;              // rows in the last 10 s
};

class Statistics {
  public:
    static constexpr int64_t kRecentMs = 10000;

    explicit Statistics(ValueReading reading = {}, bool blocks = true)
        : reading_(reading), trackBlocks_(blocks) {}

    // Takes the next complete row; returns the index of its entry in Messages().
    uint32_t Add(const TraceRow& row);

    // Without blocks: a block that the message of entry opened has closed after ms.
    void AddDuration(uint32_t entry, int64_t ms);
    // Without blocks, both: takes the statistics of the rows that follow this one's rows, as if
    // each of them had been added here in turn. entries, when given, receives for each entry
    // of later its index here.
    void Merge(const Statistics& later, std::vector<uint32_t>* entries = nullptr);

    // In the order of their first row.
    const std::vector<MessageStats>& Messages() const { return messages_; }
    // The entry of a message, or MessageIndex::kNone.
    uint32_t Lookup(const MessageKey& key) const { return index_.Lookup(key); }

    uint64_t Rows() const { return rows_; }
    int64_t FirstMs() const { return firstMs_; }
    int64_t LastMs() const { return lastMs_; }

    // Rows per second of the entry over the whole trace, and over its last 10 s (over the
    // whole trace while it is shorter); NaN while the trace lasts less than 1 ms.
    double Rate(const MessageStats& message) const;
    double RecentRate(const MessageStats& message) const;

    // The blocks open at the last row, with their entries as tags.
    const BlockTracker& Blocks() const { return blocks_; }

  private:
    ValueReading reading_;
    bool trackBlocks_ = true;
    MessageIndex index_;
    std::vector<MessageStats> messages_;
    BlockTracker blocks_;
    std::deque<std::pair<int64_t, uint32_t>> recent_;  // rows of the last 10 s: time, entry
    uint64_t rows_ = 0;
    int64_t firstMs_ = 0, lastMs_ = 0;
};

}  // namespace analysis
