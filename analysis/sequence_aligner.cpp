// SPDX-License-Identifier: MIT
#include "analysis/sequence_aligner.h"

#include <algorithm>

namespace analysis {

SequenceAligner::SequenceAligner(Step step, Options options)
    : step_(std::move(step)), options_(options) {
    options_.window = std::max<size_t>(options_.window, 2);
}

void SequenceAligner::AddA(uint32_t key) {
    a_.push_back(key);
    Run();
}

void SequenceAligner::AddB(uint32_t key) {
    b_.push_back(key);
    Run();
}

void SequenceAligner::EndA() {
    endedA_ = true;
    Run();
}

void SequenceAligner::EndB() {
    endedB_ = true;
    Run();
}

void SequenceAligner::Take(EditOp op) {
    if (op != EditOp::kOnlyB) a_.pop_front();
    if (op != EditOp::kOnlyA) b_.pop_front();
    step_(op);
}

void SequenceAligner::Run() {
    for (;;) {
        while (!a_.empty() && !b_.empty() && a_.front() == b_.front())
            Take(EditOp::kBoth);
        if (a_.empty() && endedA_) {
            while (!b_.empty())
                Take(EditOp::kOnlyB);
            return;
        }
        if (b_.empty() && endedB_) {
            while (!a_.empty())
                Take(EditOp::kOnlyA);
            return;
        }
        // A window is aligned only once both are full or at their ends.
        if (a_.empty() || b_.empty()) return;
        if ((!endedA_ && a_.size() < options_.window) || (!endedB_ && b_.size() < options_.window))
            return;
        AlignWindow();
    }
}

void SequenceAligner::AlignWindow() {
    const size_t n = std::min(a_.size(), options_.window);
    const size_t m = std::min(b_.size(), options_.window);
    const bool last = endedA_ && endedB_ && n == a_.size() && m == b_.size();
    const EditPath path = shortest_edit(
        n, m, [this](size_t i, size_t j) { return a_[i] == b_[j]; }, last, options_.maxEdits);
    // Only the first half of a window is sure; all of it at the very end.
    const size_t half = last && path.reached ? SIZE_MAX : options_.window / 2;
    size_t x = 0, y = 0;
    for (const EditOp op : path.ops) {
        if (x >= half || y >= half) break;
        if (op != EditOp::kOnlyB) ++x;
        if (op != EditOp::kOnlyA) ++y;
        Take(op);
    }
}

}  // namespace analysis
