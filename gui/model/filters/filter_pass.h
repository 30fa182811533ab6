// SPDX-License-Identifier: MIT
// Matching every row of a store with the filters on worker threads, for the times when all rows
// need it at once (the filters changed, a trace file was loaded), while the owner's thread goes
// on with its events.
//
// The rows are cut into slices of consecutive rows. Each worker takes the next slice that no
// worker has taken, matches its rows with a filter set of its own (a copy: the compiled code is
// shared, the scratch space is not) and writes the answers into the pass's buffer, never into the
// store; sliceDone is then called on the worker, at most once until the owner's next Collect, so
// that the owner can be woken without being flooded. Collect, on the owner's thread, takes the
// answers of the finished slices into the store's rowMatch, in any order. The answers are the
// ones MatchedFilter would give on the owner's thread.
//
// The workers read the rows' texts while the pass lives: the owner must not append, extend or
// clear rows until the pass is complete or cancelled. It may read them, and change rowMatch and
// visibleRows. Cancel (also the destructor) stops the workers after the row each is on and waits
// for them; answers not yet collected are dropped.
//
// Threads: everything on the owner's thread except sliceDone, which runs on the workers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "gui/model/filters/row_filter.h"

struct RowStore;

class FilterPass {
  public:
    struct Shape {
        int threads = 0;  // 0: one a core, at most kMaxThreads
        int32_t sliceRows = 1 << 16;
    };
    static constexpr int kMaxThreads = 8;

    // Starts matching rows 0 to rows.RowCount() - 1 with filters. The pass keeps a reference
    // to rows and copies of filters.
    FilterPass(const RowStore& rows, const FilterSet& filters, Shape shape,
               std::function<void()> sliceDone);
    ~FilterPass();
    FilterPass(const FilterPass&) = delete;
    FilterPass& operator=(const FilterPass&) = delete;

    void Cancel();

    // Takes the answers of every slice finished since the last call into rows.rowMatch (rows is
    // the store the pass matches). True once every slice has been taken: the pass is complete.
    bool Collect(RowStore& rows);

    int32_t RowCount() const { return rowCount_; }
    // The rows whose answers Collect has taken.
    int32_t CollectedRows() const { return collectedRows_; }

  private:
    void Work(const FilterSet& filters);

    const RowStore& rows_;
    const int32_t rowCount_;
    const int32_t sliceRows_;
    const int32_t sliceCount_;
    std::function<void()> sliceDone_;
    std::unique_ptr<uint8_t[]> answers_;
    std::unique_ptr<std::atomic<bool>[]> finished_;  // per slice, set by its worker
    std::vector<bool> collected_;                    // per slice, owner's thread only
    int32_t collectedSlices_ = 0;
    int32_t collectedRows_ = 0;
    std::atomic<int32_t> nextSlice_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> woken_{false};  // sliceDone called since the last Collect
    std::vector<FilterSet> sets_;     // one per worker
    std::vector<std::thread> workers_;
};
