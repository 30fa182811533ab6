// SPDX-License-Identifier: MIT
#include <ctime>

#include "core/tick.h"

// Takes the low 32 bits of the monotonic milliseconds: 4294967 s and 296 ms give 0.
uint32_t tick_count_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}
