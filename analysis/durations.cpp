// SPDX-License-Identifier: MIT
#include "analysis/durations.h"

#include <cstddef>

namespace analysis {

// The tests on count_ below need its value from before this duration, so it is raised last: at 0
// the first duration replaces the initial min_ and max_.
void Durations::Add(uint32_t ms) {
    if (ms < kDense) {
        // Grows only as far as needed: 250 makes 251 slots.
        if (dense_.size() <= ms) dense_.resize(ms + 1);
        ++dense_[ms];
    } else {
        ++sparse_[ms];
    }
    if (count_ == 0 || ms < min_) min_ = ms;
    if (count_ == 0 || ms > max_) max_ = ms;
    ++count_;
}

void Durations::Merge(const Durations& other) {
    if (other.count_ == 0) return;
    // The loop below writes at each index of other's table, so ours must be at least as long.
    if (dense_.size() < other.dense_.size()) dense_.resize(other.dense_.size());
    for (std::size_t ms = 0; ms < other.dense_.size(); ++ms)
        dense_[ms] += other.dense_[ms];
    for (const auto& [ms, n] : other.sparse_)
        sparse_[ms] += n;
    if (count_ == 0 || other.min_ < min_) min_ = other.min_;
    if (count_ == 0 || other.max_ > max_) max_ = other.max_;
    count_ += other.count_;
}

uint32_t Durations::Percentile(unsigned percent) const {
    if (count_ == 0) return 0;
    // The rank in whole numbers, so that no rounding moves it: ceil(percent * count / 100).
    const unsigned p = percent < 1 ? 1 : percent > 100 ? 100 : percent;
    // With 4 durations, 50 percent gives (200 + 99) / 100 = 2. The rank is at least 1, so empty
    // leading slots never match.
    const uint64_t rank = (count_ * p + 99) / 100;
    uint64_t seen = 0;
    for (uint32_t ms = 0; ms < dense_.size(); ++ms) {
        seen += dense_[ms];
        if (seen >= rank) return ms;
    }
    // The map runs in ascending order from kDense up, so the running count simply continues.
    for (const auto& [ms, n] : sparse_) {
        seen += n;
        if (seen >= rank) return ms;
    }
    return max_;
}

}  // namespace analysis
