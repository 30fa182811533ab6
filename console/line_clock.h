// SPDX-License-Identifier: MIT
// The times of the console viewer's lines: the tick count at the first line start is the
// origin (0 means not yet set, as a tick count of 0 cannot be told from it), each line's time
// is its tick minus the origin; the delta is the time since the previous line start; and once
// the wall-clock time of one tick reading is known, every tick has its wall-clock time.
// Tick counts are 32-bit milliseconds; differences are taken modulo 2^32.
//
// Plain value type; one thread at a time.
#pragma once

#include <cstdint>

class LineClock {
  public:
    // A line starts at tick.
    void Start(uint32_t tick) {
        if (origin_ == 0) origin_ = tick;
        previous_ = started_ ? last_ : tick;
        last_ = tick;
        started_ = true;
    }
    // Milliseconds from the origin to the last line start.
    uint32_t Relative() const { return last_ - origin_; }
    // Milliseconds from the line start before the last to the last (0 for the first line).
    uint32_t Delta() const { return last_ - previous_; }
    uint32_t LastTick() const { return last_; }
    // Milliseconds from the origin to tick; 0 while no line has started.
    uint32_t RelativeAt(uint32_t tick) const { return origin_ == 0 ? 0 : tick - origin_; }

    // unixMs (ms since 1970 UTC) is the wall-clock time of the tick reading tick.
    void SetWallClock(int64_t unixMs, uint32_t tick) {
        wallMs_ = unixMs;
        wallTick_ = tick;
        wallKnown_ = true;
    }
    bool WallKnown() const { return wallKnown_; }
    // The wall-clock time of tick; ticks within 24 days either side of the known one.
    int64_t WallAt(uint32_t tick) const { return wallMs_ + static_cast<int32_t>(tick - wallTick_); }

    // Forgets the origin and the line starts; the wall-clock time stays.
    void Reset() {
        origin_ = previous_ = last_ = 0;
        started_ = false;
    }

  private:
    uint32_t origin_ = 0;
    uint32_t previous_ = 0;
    uint32_t last_ = 0;
    bool started_ = false;
    bool wallKnown_ = false;
    int64_t wallMs_ = 0;
    uint32_t wallTick_ = 0;
};
