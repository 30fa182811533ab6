// SPDX-License-Identifier: MIT
// The quick filter: the text typed in the bar above the list, which narrows the list to the rows
// it matches, on top of the colour filters and the exclusive option.
//
// The text is a literal, found anywhere in a row with letter case ignored, or, when it begins
// with "/", an expression in the filters' dialect (config/regex.h) after the slash. Like the
// filters and the search, it sees a row's text as the list shows it (display_text.h), level
// indentation included; link events are matched by their text too.
//
// Each row's answer is one bit (QuickMatches). The rows a store holds when the text changes are
// matched by a QuickFilterPass, a job (gui/model/jobs/job.h) over slices of rows on worker
// threads; rows added later are matched one by one as they complete, on the owner's thread.
// The pass tells how many rows from row 0 on have their answers, so that the list can show the
// first of them while the rest are still being matched.
//
// Threads: a QuickFilterPass is made, collected and cancelled on the thread that owns the rows,
// whose texts must not change while it runs; its workers write only the bits of their own
// slices. Everything else on the owner's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/regex.h"
#include "gui/model/jobs/job.h"

struct RowStore;

// Compiles the bar's text into expression: false, with the expression empty, for an empty text
// (no filter) and for a "/" expression that does not compile (invalid set then).
bool CompileQuickFilter(std::string_view text, Regex& expression, bool* invalid = nullptr);

// The quick filter text that matches exactly the rows of a message: its text as the row shows
// it (display text) at the row's start after the level indentation, followed by a space or the
// row's end.
std::string QuickFilterForMessage(std::string_view message);

// One bit a row: whether the quick filter matches it.
class QuickMatches {
  public:
    bool Test(int32_t row) const {
        const auto r = static_cast<size_t>(row);
        return r / 64 < words_.size() && ((words_[r / 64] >> (r % 64)) & 1) != 0;
    }
    void Set(int32_t row, bool match);
    // Makes room for rows (their bits cleared), without moving the words after that.
    void Reserve(int32_t rows) { words_.resize((static_cast<size_t>(rows) + 63) / 64, 0); }
    void Clear() {
        std::vector<uint64_t>().swap(words_);
        count_ = 0;
    }
    // The rows that match: kept as Set changes bits, counted again by Recount after the words
    // were written directly (a pass).
    int64_t Count() const { return count_; }
    void Recount();
    uint64_t* Words() { return words_.data(); }

  private:
    std::vector<uint64_t> words_;
    int64_t count_ = 0;
};

class QuickFilterPass {
  public:
    // A multiple of 64, so that no two slices share a word of the bits.
    static constexpr int32_t kSliceRows = 1 << 16;

    // Starts matching rows [0, rowCount) of rows with expression into matches, which must have
    // room for them (Reserve) and stay in place while the pass lives. A pass of one slice or less
    // runs in the constructor. wake: the job's, on a worker.
    QuickFilterPass(const RowStore& rows, const Regex& expression, int32_t rowCount,
                    QuickMatches& matches, std::function<void()> wake);
    ~QuickFilterPass() { Cancel(); }
    QuickFilterPass(const QuickFilterPass&) = delete;
    QuickFilterPass& operator=(const QuickFilterPass&) = delete;

    // The rows from row 0 on whose answers are in matches: the consecutive finished slices.
    int32_t KnownRows();
    bool Done() { return KnownRows() == rowCount_; }
    int32_t RowCount() const { return rowCount_; }
    int Percent() const { return job_->Percent(); }
    // Waits until every row is matched.
    void Wait() { job_->Wait(); }
    // Stops the workers and waits for them (also the destructor).
    void Cancel() { job_->Stop(); }

  private:
    const RowStore& rows_;
    const int32_t rowCount_;
    uint64_t* words_;
    std::vector<Regex> expressions_;  // one per worker
    int32_t knownSlices_ = 0;
    std::unique_ptr<Job> job_;
};
