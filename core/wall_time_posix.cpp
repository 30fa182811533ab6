// SPDX-License-Identifier: MIT
#include <ctime>

#include "core/wall_time.h"

int64_t wall_clock_ms() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // tv_nsec stays below 1000000000, so it adds 0 to 999 ms.
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int32_t utc_offset_seconds(int64_t unixMs) {
    const time_t seconds = static_cast<time_t>(unixMs / 1000);
    tm local{};
    // Fails when the year does not fit tm; the offset is then 0, as for UTC.
    if (localtime_r(&seconds, &local) == nullptr) return 0;
    return static_cast<int32_t>(local.tm_gmtoff);
}
