// SPDX-License-Identifier: MIT
// Tick sources for the console sinks under test: a clock the test sets, read as it stands or
// advancing by 1 ms at every reading (so that line times show the order of line starts and do
// not depend on how a stream is split into reads). Test thread only.
#pragma once

#include <cstdint>

namespace testing_support {

inline uint32_t fakeNow = 0;

inline uint32_t fixed_tick() {
    return fakeNow;
}

inline uint32_t advancing_tick() {
    return fakeNow++;
}

}  // namespace testing_support
