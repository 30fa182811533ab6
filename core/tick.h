// SPDX-License-Identifier: MIT
// The millisecond tick count: a monotonic clock in 32-bit milliseconds, as line times and
// reception stamps count them. Differences are taken modulo 2^32 (the count wraps after 49
// days). A TickSource lets tests inject a clock of their own.
//
// Any thread.
#pragma once

#include <cstdint>

using TickSource = uint32_t (*)();

// Milliseconds of CLOCK_MONOTONIC, cut to 32 bits.
uint32_t tick_count_ms();
