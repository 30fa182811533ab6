// SPDX-License-Identifier: MIT
#include "analysis/sequence_aligner.h"

#include <algorithm>
#include <unordered_map>

namespace analysis {

SequenceAligner::SequenceAligner(Step step, Options options)
    : step_(std::move(step)), options_(options) {
    options_.window = std::max<size_t>(options_.window, 2);
}

void SequenceAligner::AddA(uint32_t key, uint64_t whole) {
    a_.push_back({key, whole});
    Run();
}

void SequenceAligner::AddB(uint32_t key, uint64_t whole) {
    b_.push_back({key, whole});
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
        while (!a_.empty() && !b_.empty() && a_.front().whole == b_.front().whole &&
               a_.front().key == b_.front().key)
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

void SequenceAligner::AlignStretch(size_t i0, size_t i1, size_t j0, size_t j1, bool toEnd,
                                   std::vector<EditOp>& ops) const {
    const size_t n = i1 - i0, m = j1 - j0;
    if (n == 0 || m == 0) {
        // What lies beyond a window's end is not known yet: nothing to say of the other side.
        if (!toEnd) return;
        ops.insert(ops.end(), n, EditOp::kOnlyA);
        ops.insert(ops.end(), m, EditOp::kOnlyB);
        return;
    }
    if (n + m > options_.exactStretch) {
        const EditPath path = shortest_edit(
            n, m, [&](size_t x, size_t y) { return a_[i0 + x].key == b_[j0 + y].key; }, toEnd,
            options_.maxEdits);
        ops.insert(ops.end(), path.ops.begin(), path.ops.end());
        if (toEnd && !path.reached) {
            // Too costly to search to the anchor: the rest of the stretch on each side.
            size_t x = 0, y = 0;
            for (const EditOp op : path.ops) {
                x += op != EditOp::kOnlyB;
                y += op != EditOp::kOnlyA;
            }
            ops.insert(ops.end(), n - x, EditOp::kOnlyA);
            ops.insert(ops.end(), m - y, EditOp::kOnlyB);
        }
        return;
    }
    const EditPath path = shortest_edit(
        n, m,
        [&](size_t x, size_t y) {
            return a_[i0 + x].whole == b_[j0 + y].whole && a_[i0 + x].key == b_[j0 + y].key;
        },
        toEnd, n + m);
    // Rows of one message left over on both sides pair up, in order.
    const std::vector<EditOp> paired =
        pair_edits(path.ops, [&](size_t x, size_t y) { return a_[i0 + x].key == b_[j0 + y].key; });
    ops.insert(ops.end(), paired.begin(), paired.end());
}

void SequenceAligner::AlignWindow() {
    const size_t n = std::min(a_.size(), options_.window);
    const size_t m = std::min(b_.size(), options_.window);
    const bool last = endedA_ && endedB_ && n == a_.size() && m == b_.size();

    // The anchors: whole rows found exactly once in each window, in the order they share.
    struct Seen {
        uint32_t inA = 0, inB = 0;
        size_t atB = 0;
    };
    std::unordered_map<uint64_t, Seen> seen;
    seen.reserve(n + m);
    for (size_t i = 0; i < n; ++i)
        ++seen[a_[i].whole].inA;
    for (size_t j = 0; j < m; ++j) {
        Seen& s = seen[b_[j].whole];
        ++s.inB;
        s.atB = j;
    }
    std::vector<std::pair<size_t, size_t>> unique;  // (i, j), by i
    for (size_t i = 0; i < n; ++i) {
        const Seen& s = seen[a_[i].whole];
        if (s.inA == 1 && s.inB == 1 && a_[i].key == b_[s.atB].key) unique.emplace_back(i, s.atB);
    }
    // The longest run of them increasing in j too (patience sorting).
    std::vector<size_t> tails, previous(unique.size(), SIZE_MAX);
    for (size_t u = 0; u < unique.size(); ++u) {
        const auto place =
            std::lower_bound(tails.begin(), tails.end(), unique[u].second,
                             [&](size_t t, size_t j) { return unique[t].second < j; });
        if (place != tails.begin()) previous[u] = *(place - 1);
        if (place == tails.end())
            tails.push_back(u);
        else
            *place = u;
    }
    std::vector<std::pair<size_t, size_t>> anchors;
    for (size_t u = tails.empty() ? SIZE_MAX : tails.back(); u != SIZE_MAX; u = previous[u])
        anchors.push_back(unique[u]);
    std::reverse(anchors.begin(), anchors.end());

    std::vector<EditOp> ops;
    size_t i = 0, j = 0;
    for (const auto& [ai, aj] : anchors) {
        AlignStretch(i, ai, j, aj, true, ops);
        ops.push_back(EditOp::kBoth);
        i = ai + 1;
        j = aj + 1;
    }
    AlignStretch(i, n, j, m, last, ops);

    // Only the first half of a window is sure; all of it at the very end.
    const size_t half = last ? SIZE_MAX : options_.window / 2;
    size_t x = 0, y = 0;
    for (const EditOp op : ops) {
        if (x >= half || y >= half) break;
        x += op != EditOp::kOnlyB;
        y += op != EditOp::kOnlyA;
        Take(op);
    }
}

}  // namespace analysis
