// SPDX-License-Identifier: MIT
// The find and go-to-row commands without their dialogs: the walk down the listed rows that
// find and find next share, and what the go-to dialog offers and what its answer chooses.
//
// The search expression is in the filters' dialect (config/regex.h) and, like the filters, it
// sees a row's bytes as the list shows them (display_text.h), level indentation included. Only
// the row text is searched, never the number or time columns.
//
// A walk over many rows runs as a job (SearchPass, gui/model/jobs/job.h): the positions are cut
// into slices that workers search at once, each with a copy of the expression, and the answer is
// the first match of the lowest slice that has one; slices above it are passed over. Before the
// expression runs on a row, the expression's quick test (Regex::MayMatch) looks at the row's
// bytes: the display text keeps their printable ASCII bytes as they are, so a row whose bytes
// hold none of the expression's literals cannot match, and most rows are passed over without a
// conversion or a search.
//
// Threads: SearchListedRows on the thread that owns the rows (the GUI thread); a SearchPass is
// made, collected and stopped there, and its workers only read the rows, which must not change
// while it runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/regex.h"
#include "gui/model/jobs/job.h"

struct RowStore;

enum class SearchOutcome {
    kFound,       // at position
    kNoMatches,   // the walk began before position 1: there is nothing to restart
    kAskRestart,  // nothing below a start above 0: the caller may ask and walk again from -1
};

struct SearchResult {
    SearchOutcome outcome = SearchOutcome::kNoMatches;
    int32_t position = -1;
};

// Whether expression matches the text of row as the list shows it (display_text.h), level
// indentation included; text and display are scratch space. Any thread that may read the rows.
bool RowTextMatches(const RowStore& rows, int32_t row, const Regex& expression, std::string& text,
                    std::string& display);

// Walks the list positions from start + 1 (start is the selected position, -1 for none) up to
// itemCount - 1 and stops at the first whose row's text the expression matches. A position is
// mapped to its row as the list does (RowStore::RowAt); a position without a row text is
// passed over. On the calling thread.
SearchResult SearchListedRows(const RowStore& rows, const Regex& expression, int32_t start,
                              int32_t itemCount);

// The same walk as a job. The pass keeps a reference to rows and a copy of expression for each
// worker; wake is the job's (called on a worker when a slice is done, at most once until the
// next Collect). A walk of at most one slice runs in the constructor, as does every walk with
// threads < 0 (SearchListedRows).
class SearchPass {
  public:
    static constexpr int32_t kSlicePositions = 1 << 16;

    SearchPass(const RowStore& rows, const Regex& expression, int32_t start, int32_t itemCount,
               int threads, std::function<void()> wake);
    // Whether the answer is known, Result then holding it (the owner's thread).
    bool Collect();
    const SearchResult& Result() const { return result_; }
    // How much of the walk is done, in percent.
    int Percent() const { return job_->Percent(); }
    // Stops the workers and waits for them (also the destructor).
    void Cancel() { job_->Stop(); }
    // Waits until the walk is done (then Collect knows the answer).
    void Wait() { job_->Wait(); }

  private:
    const RowStore& rows_;
    const int32_t start_;
    const int32_t first_;  // the first position walked
    const int32_t itemCount_;
    std::vector<Regex> expressions_;    // one per worker
    std::unique_ptr<int32_t[]> found_;  // per slice: its first match, or -1
    std::atomic<int32_t> lowestFound_;  // the lowest slice with a match so far
    SearchResult result_;
    bool known_ = false;
    std::unique_ptr<Job> job_;
};

// The row number the go-to dialog offers: that of the row gone to last (lastGotoRow, from 0),
// brought within 1 to the row count (1 for an empty trace, which has no valid number).
long GotoOffer(int32_t lastGotoRow, int32_t rowCount);

// Where the go-to dialog's answer, a row number as the Row column shows it, leads.
struct GotoTarget {
    enum class Kind {
        kRow,        // the row is listed at position
        kNearest,    // the row is not listed (the exclusive option hides it): position holds
                     // the listed row nearest to it, the earlier of two as near
        kNoSuchRow,  // no row has the number
        kNothing,    // no row is listed at all
    };
    Kind kind = Kind::kNothing;
    int32_t position = -1;  // kRow, kNearest: the list position to select
    int32_t row = -1;       // kRow, kNearest: the row there, from 0
};
GotoTarget GotoRowNumber(const RowStore& rows, long answer);

// What the window says of a target other than kRow: "Row 1,000 is not listed (the Exclusive
// option hides it): the nearest listed row, 998, is shown.", "There is no row 20,000: the rows
// are numbered 1 to 12,345.", "There are no rows to go to."; empty for kRow.
std::string GotoNotice(const GotoTarget& target, long answer, int32_t rowCount);
