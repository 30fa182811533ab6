// SPDX-License-Identifier: MIT
// Matching every row of a store with the filters on worker threads, for the times when all rows
// need it at once (the filters changed, a trace file was loaded), while the owner's thread goes
// on with its events.
//
// The rows are cut into slices of consecutive rows, run as a job (gui/model/jobs/job.h): each
// worker matches the rows of the slices it takes with a filter set of its own (a copy: the
// compiled code is shared, the scratch space is not) and writes the answers into the pass's
// buffer, never into the store; sliceDone is the job's wake, called on a worker at most once
// until the owner's next Collect. Collect, on the owner's thread, takes the answers of the
// finished slices into the store's rowMatch, in any order. The answers are the ones
// MatchedFilter would give on the owner's thread.
//
// The workers read the rows' texts while the pass lives: the owner must not append, extend or
// clear rows until the pass is complete or cancelled. It may read them, and change rowMatch and
// visibleRows. Cancel (also the destructor) stops the workers after the row each is on and waits
// for them; answers not yet collected are dropped.
//
// Threads: everything on the owner's thread except sliceDone, which runs on the workers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gui/model/filters/row_filter.h"
#include "gui/model/jobs/job.h"

struct RowStore;

class FilterPass {
  public:
    struct Shape {
        int threads = 0;  // 0: one a core, at most kMaxThreads
        int32_t sliceRows = 1 << 16;
    };
    static constexpr int kMaxThreads = Job::kMaxThreads;

    // Starts matching rows 0 to rows.RowCount() - 1 with filters. The pass keeps a reference
    // to rows and copies of filters.
    FilterPass(const RowStore& rows, const FilterSet& filters, Shape shape,
               std::function<void()> sliceDone);
    ~FilterPass();
    FilterPass(const FilterPass&) = delete;
    FilterPass& operator=(const FilterPass&) = delete;

    void Cancel();
    // Waits until every slice is matched (then the next Collect takes them all).
    void Wait() { job_->Wait(); }

    // Takes the answers of every slice finished since the last call into rows.rowMatch (rows is
    // the store the pass matches). True once every slice has been taken: the pass is complete.
    bool Collect(RowStore& rows);

    int32_t RowCount() const { return rowCount_; }
    // The rows whose answers Collect has taken.
    int32_t CollectedRows() const { return collectedRows_; }

  private:
    const RowStore& rows_;
    const int32_t rowCount_;
    const int32_t sliceRows_;
    std::vector<std::unique_ptr<uint8_t[]>> answers_;  // per slice, until collected
    std::vector<bool> collected_;                      // per slice
    int32_t collectedSlices_ = 0;
    int32_t collectedRows_ = 0;
    std::vector<FilterSet> sets_;  // one per worker
    std::unique_ptr<Job> job_;
};
