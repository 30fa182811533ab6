// SPDX-License-Identifier: MIT
// The local time of day in milliseconds since midnight, read without the toolkit, for tests
// that check the viewer's wall-clock base against the clock.
#pragma once

#include <cstdint>
#include <ctime>

namespace testing_support {

inline int32_t local_ms_of_day() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
           static_cast<int32_t>(now.tv_nsec / 1000000);
}

}  // namespace testing_support
