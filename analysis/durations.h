// SPDX-License-Identifier: MIT
// The durations of one kind of block, kept exactly in little memory: durations are whole
// milliseconds and few of them differ, so a count per distinct value gives the minimum, the
// maximum and every percentile without keeping each duration.
//
// Percentiles are nearest-rank: the p-th percentile is the smallest duration that at least
// p percent of the durations do not exceed (the median of 1, 2, 3, 4 is 2). The memory grows
// with the number of distinct durations, never with the number of blocks.
//
// Plain value type; one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace analysis {

class Durations {
  public:
    void Add(uint32_t ms);
    // Adds every duration of other.
    void Merge(const Durations& other);

    uint64_t Count() const { return count_; }
    // Meaningful once Count() is not 0.
    uint32_t Min() const { return min_; }
    uint32_t Max() const { return max_; }
    // percent: 1 to 100 (50 the median, 99 the 99th percentile). 0 while empty.
    uint32_t Percentile(unsigned percent) const;

  private:
    // Durations below kDense are counted in a table, longer ones in a map.
    static constexpr uint32_t kDense = 4096;
    std::vector<uint64_t> dense_;
    std::map<uint32_t, uint64_t> sparse_;
    uint64_t count_ = 0;
    uint32_t min_ = 0;
    uint32_t max_ = 0;
};

}  // namespace analysis
