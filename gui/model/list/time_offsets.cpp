// SPDX-License-Identifier: MIT
#include "gui/model/list/time_offsets.h"

#include <algorithm>

namespace {

constexpr int64_t kDayMs = 24 * 3600 * 1000;

}  // namespace

TimeOffsets TimeOffsets::TimeOfDay(const std::vector<capture::WallClock>& readings,
                                   int32_t timeBase, int32_t fallback) {
    if (readings.empty()) return TimeOffsets(fallback);
    TimeOffsets offsets;
    for (const capture::WallClock& reading : readings) {
        // The readers keep wall clocks within the years 1970 to 9999: no sum here overflows.
        const int64_t local = reading.unixMs + int64_t{reading.utcOffsetSeconds} * 1000;
        const auto timeOfDay = static_cast<int32_t>(((local % kDayMs) + kDayMs) % kDayMs);
        // Stamps count modulo 2^32, as row times do.
        const auto from = static_cast<int32_t>(reading.stamp - static_cast<uint32_t>(timeBase));
        // Shown: timeOfDay + (rowTime - from).
        const auto offset =
            static_cast<int32_t>(static_cast<uint32_t>(from) - static_cast<uint32_t>(timeOfDay));
        offsets.steps_.push_back({from, offset});
    }
    std::stable_sort(offsets.steps_.begin(), offsets.steps_.end(),
                     [](const Step& a, const Step& b) { return a.from < b.from; });
    return offsets;
}

int32_t TimeOffsets::At(int32_t rowTime) const {
    if (steps_.empty()) return 0;
    // The last step from at or before rowTime; the first one for rows before all.
    auto after = std::upper_bound(steps_.begin(), steps_.end(), rowTime,
                                  [](int32_t time, const Step& step) { return time < step.from; });
    if (after == steps_.begin()) return steps_.front().offset;
    return std::prev(after)->offset;
}
