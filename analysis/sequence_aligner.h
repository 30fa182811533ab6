// SPDX-License-Identifier: MIT
// Aligns two long sequences of rows as they stream in, in bounded memory: which rows both runs
// have, in the same order, and which only one of them has. The basis of comparing two runs
// (comparison.h), which keeps the rows themselves; here each row is two numbers: the key of
// its message, and a hash of the whole row (message and arguments).
//
// Rows that are equal as a whole at the heads are taken at once. Where the heads differ, a
// window of the next kWindow rows of each sequence is aligned, and only its first half is
// taken: the alignment there has seen enough of what follows to be trusted; the rest is aligned
// again with the next window. Within a window:
//   1. rows that stand exactly once in each window, equal as a whole, are anchors, the longest
//      run of them in the same order in both (as patience diff takes them);
//   2. between two anchors, a short stretch is aligned by whole rows (a shortest edit script,
//      edit_script.h), and the rows left over on both sides pair up by message, in order: the
//      same message with other arguments; a long stretch is aligned by message alone.
// So a stretch of rows missing from one run is found as a whole, even among many rows of the
// same messages, and rows whose arguments differ still pair up as changed. Inserted and deleted
// stretches shorter than half a window are found as a whole diff would find them; memory holds
// two windows and the edit search, whatever the length of the runs.
//
// Feeding: give rows of a while WantsA(), of b while WantsB(), and say when each ends; every
// step of the alignment is handed to the callback in order, each consuming the next row of a,
// of b, or of both (kBoth: the same message; the caller compares the arguments). After both
// have ended, every row has been handed on.
//
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "analysis/edit_script.h"

namespace analysis {

class SequenceAligner {
  public:
    struct Options {
        size_t window = 4096;    // rows of each sequence aligned at a time
        size_t maxEdits = 1024;  // edits searched in a stretch aligned by message
        // Stretches between anchors up to this many rows (both sides) are aligned by whole rows.
        size_t exactStretch = 512;
    };
    using Step = std::function<void(EditOp op)>;

    explicit SequenceAligner(Step step) : SequenceAligner(std::move(step), Options{}) {}
    SequenceAligner(Step step, Options options);

    bool WantsA() const { return !endedA_ && a_.size() < options_.window; }
    bool WantsB() const { return !endedB_ && b_.size() < options_.window; }
    // key: the row's message; whole: a hash of the row as a whole.
    void AddA(uint32_t key, uint64_t whole);
    void AddB(uint32_t key, uint64_t whole);
    void EndA();
    void EndB();

  private:
    struct Row {
        uint32_t key;
        uint64_t whole;
    };

    void Run();
    void AlignWindow();
    // Appends the ops that align a[i0, i1) with b[j0, j1); toEnd: to the end of both, else to
    // the end of either (the window's last stretch).
    void AlignStretch(size_t i0, size_t i1, size_t j0, size_t j1, bool toEnd,
                      std::vector<EditOp>& ops) const;
    void Take(EditOp op);

    Step step_;
    Options options_;
    std::deque<Row> a_, b_;
    bool endedA_ = false, endedB_ = false;
};

}  // namespace analysis
