// SPDX-License-Identifier: MIT
// What the time column subtracts from a row's time: one offset for every row (0 for times since
// row 0, a chosen row's time for an origin), or, for the time of day, one offset per stretch of
// rows that a wall-clock reading anchors.
//
// The reception clock stands still while reception is paused, so a single base would show every
// row after a pause behind the wall clock by the length of the pause. Instead the wall clock is
// read each time the reception clock starts or goes on (capture::WallClock: the time, the clock's
// reading then, the time zone); the rows from that reading on show the time of that reading plus
// their time since it. A capture keeps the same readings as its wall-clock records.
//
// Plain value type; one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "capture/capture_format.h"

class TimeOffsets {
  public:
    // 0 for every row.
    TimeOffsets() = default;
    // The same offset for every row.
    explicit TimeOffsets(int32_t offset) : steps_{{INT32_MIN, offset}} {}

    // The local time of day (ms since midnight, in each reading's time zone) of rows timed from
    // timeBase, the reception-clock reading of row 0. A row takes the last reading at or
    // before its own reading (the first reading for rows before all of them). Without any
    // reading, every row gets fallback.
    static TimeOffsets TimeOfDay(const std::vector<capture::WallClock>& readings, int32_t timeBase,
                                 int32_t fallback);

    // What a row of this time has subtracted; the list shows rowTime - At(rowTime).
    int32_t At(int32_t rowTime) const;
    // The offset of the latest rows (and of all rows with a single offset).
    int32_t Last() const { return steps_.empty() ? 0 : steps_.back().offset; }

    bool operator==(const TimeOffsets&) const = default;

  private:
    struct Step {
        int32_t from;  // the row time from which offset holds
        int32_t offset;
        bool operator==(const Step&) const = default;
    };
    std::vector<Step> steps_;  // ascending by from; empty: 0 for all
};
