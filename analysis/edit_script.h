// SPDX-License-Identifier: MIT
// Shortest edit scripts between two sequences (Myers' O(ND) difference algorithm), the step
// under the alignment of two runs: which elements both have, in order, and which only one.
//
// The search goes from the start of both sequences to their ends, or, when the sequences are
// windows cut from longer ones, to the first point where either window is used up: what lies
// beyond a window's end is not known yet, so no edit is spent on it. It spends at most
// maxEdits edits; when no path within them reaches the goal, the path that got furthest is
// returned (as GNU diff does for costly inputs), so that the cost stays O((N+M) maxEdits) and
// the memory O(maxEdits^2).
//
// Header-only template; pure; any thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace analysis {

enum class EditOp : uint8_t {
    kBoth,   // the next element of each sequence: the two are equal
    kOnlyA,  // the next element of a, which b does not have
    kOnlyB,  // the next element of b, which a does not have
};

struct EditPath {
    std::vector<EditOp> ops;
    bool reached = false;  // the goal was reached within maxEdits
};

// equal(i, j): whether a[i] equals b[j]. toEnd: the goal is the end of both sequences;
// otherwise the end of either.
template <typename Equal>
EditPath shortest_edit(size_t n, size_t m, Equal&& equal, bool toEnd, size_t maxEdits) {
    const auto N = static_cast<int64_t>(n), M = static_cast<int64_t>(m);
    const int64_t dmax = std::min<int64_t>(static_cast<int64_t>(maxEdits), N + M);
    constexpr int64_t kNone = INT64_MIN / 4;
    const int64_t offset = dmax + 1;
    std::vector<int64_t> v(static_cast<size_t>(2 * dmax + 3), kNone);
    // The furthest x on each diagonal after each d, diagonals -d..d at d * d.
    std::vector<int64_t> trail;
    const auto reached = [&](int64_t x, int64_t y) {
        return toEnd ? x == N && y == M : x == N || y == M;
    };

    int64_t endD = 0, endK = 0;
    bool found = false;
    for (int64_t d = 0; d <= dmax && !found; ++d) {
        int64_t bestReach = -1;
        for (int64_t k = -d; k <= d; k += 2) {
            int64_t x;
            if (d == 0)
                x = 0;
            else if (k == -d || (k != d && v[k - 1 + offset] < v[k + 1 + offset]))
                x = v[k + 1 + offset];  // down: an element of b
            else
                x = v[k - 1 + offset] + 1;  // right: an element of a
            int64_t y = x - k;
            if (x < 0 || y < 0 || x > N || y > M) {
                v[k + offset] = kNone;
                continue;
            }
            while (x < N && y < M && equal(static_cast<size_t>(x), static_cast<size_t>(y))) {
                ++x;
                ++y;
            }
            v[k + offset] = x;
            if (!found && reached(x, y)) {
                found = true;
                endD = d;
                endK = k;
            }
            if (!found && x + y > bestReach) {
                bestReach = x + y;
                endD = d;
                endK = k;
            }
        }
        trail.insert(trail.end(), v.begin() + (offset - d), v.begin() + (offset + d + 1));
    }

    EditPath path;
    path.reached = found;
    // Back from the end: each d took one edit from d - 1, then followed a run of equals.
    int64_t d = endD, k = endK;
    int64_t x = trail[static_cast<size_t>(d * d + (k + d))];
    while (d > 0) {
        const auto prev = [&](int64_t kk) {
            return trail[static_cast<size_t>((d - 1) * (d - 1) + (kk + d - 1))];
        };
        const bool down = k == -d || (k != d && prev(k - 1) < prev(k + 1));
        const int64_t pk = down ? k + 1 : k - 1;
        const int64_t px = prev(pk);
        const int64_t start = down ? px : px + 1;
        for (int64_t i = start; i < x; ++i)
            path.ops.push_back(EditOp::kBoth);
        path.ops.push_back(down ? EditOp::kOnlyB : EditOp::kOnlyA);
        x = px;
        k = pk;
        --d;
    }
    for (int64_t i = 0; i < x; ++i)
        path.ops.push_back(EditOp::kBoth);
    std::reverse(path.ops.begin(), path.ops.end());
    return path;
}

// The path with, in each stretch of edits, an element of a and an element of b that pairable(i,
// j) allows (i and j count from the path's start) made one kBoth step: greedily, in order on both
// sides, so that what each sequence holds keeps its order. For rows of one message with other
// arguments, which a path of whole rows leaves as one removed and one added.
template <typename Pairable>
std::vector<EditOp> pair_edits(const std::vector<EditOp>& path, Pairable&& pairable) {
    std::vector<EditOp> out;
    out.reserve(path.size());
    size_t x = 0, y = 0;
    for (size_t op = 0; op < path.size();) {
        if (path[op] == EditOp::kBoth) {
            out.push_back(EditOp::kBoth);
            ++x, ++y, ++op;
            continue;
        }
        std::vector<size_t> onlyA, onlyB;
        for (; op < path.size() && path[op] != EditOp::kBoth; ++op) {
            if (path[op] == EditOp::kOnlyA)
                onlyA.push_back(x++);
            else
                onlyB.push_back(y++);
        }
        size_t nextB = 0;
        for (const size_t ia : onlyA) {
            size_t match = nextB;
            while (match < onlyB.size() && !pairable(ia, onlyB[match]))
                ++match;
            if (match == onlyB.size()) {
                out.push_back(EditOp::kOnlyA);
                continue;
            }
            out.insert(out.end(), match - nextB, EditOp::kOnlyB);
            out.push_back(EditOp::kBoth);
            nextB = match + 1;
        }
        out.insert(out.end(), onlyB.size() - nextB, EditOp::kOnlyB);
    }
    return out;
}

}  // namespace analysis
