// SPDX-License-Identifier: MIT
// How much processor time a loop of reads takes over a stretch of wall-clock time: the way to
// tell a read that waits from one that spins, without asserting how long anything took.
#pragma once

#include <time.h>

#include <chrono>

namespace testing_support {

inline double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct ReadLoopCost {
    double cpu_ms = 0;
    double wall_ms = 0;
    long reads = 0;
};

// Calls read() until window has passed.
template <typename Read>
ReadLoopCost cost_of_reading(std::chrono::milliseconds window, Read read) {
    using Clock = std::chrono::steady_clock;
    const double cpu_start = process_cpu_ms();
    const Clock::time_point start = Clock::now();
    ReadLoopCost cost;
    while (Clock::now() - start < window) {
        read();
        ++cost.reads;
    }
    cost.cpu_ms = process_cpu_ms() - cpu_start;
    cost.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return cost;
}

}  // namespace testing_support
