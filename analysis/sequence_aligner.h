// SPDX-License-Identifier: MIT
// Aligns two long sequences of message keys as they stream in, in bounded memory: what both
// runs have in the same order, and what only one of them has. The basis of comparing two runs
// (comparison.h), which keeps the rows themselves.
//
// The equal stretch at the heads is taken at once. Where the heads differ, a window of the next
// kWindow keys of each sequence is aligned with a shortest edit script (edit_script.h), and
// only its first half is taken: the alignment there has seen enough of what follows to be
// trusted. The rest is aligned again with the next window. Inserted and deleted stretches
// shorter than half a window are thus found as a whole diff would find them; memory holds two
// windows of keys and the edit search, whatever the length of the runs.
//
// Feeding: give keys of a while WantsA(), of b while WantsB(), and say when each ends; every
// step of the alignment is handed to the callback in order, each consuming the next key of a,
// of b, or of both. After both have ended, every key has been handed on.
//
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include "analysis/edit_script.h"

namespace analysis {

class SequenceAligner {
  public:
    struct Options {
        size_t window = 4096;    // keys of each sequence aligned at a time
        size_t maxEdits = 1024;  // edits searched within a window
    };
    using Step = std::function<void(EditOp op)>;

    explicit SequenceAligner(Step step) : SequenceAligner(std::move(step), Options{}) {}
    SequenceAligner(Step step, Options options);

    bool WantsA() const { return !endedA_ && a_.size() < options_.window; }
    bool WantsB() const { return !endedB_ && b_.size() < options_.window; }
    void AddA(uint32_t key);
    void AddB(uint32_t key);
    void EndA();
    void EndB();

  private:
    void Run();
    void AlignWindow();
    void Take(EditOp op);

    Step step_;
    Options options_;
    std::deque<uint32_t> a_, b_;
    bool endedA_ = false, endedB_ = false;
};

}  // namespace analysis
