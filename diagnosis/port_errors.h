// SPDX-License-Identifier: MIT
// What the port and the reader say went wrong on the line: the receiver's error counts and the
// bytes lost on the way to the viewer. Counts are increments over a stretch of time, not the
// driver's running totals (the owner takes the differences).
#pragma once

#include <cstdint>

struct PortErrors {
    uint64_t framing = 0;  // a stop bit read low
    uint64_t parity = 0;
    uint64_t breaks = 0;      // the line held low for a whole character
    uint64_t overrun = 0;     // bytes the adapter or its driver had no room for
    uint64_t readerLost = 0;  // bytes the viewer's reader dropped (its consumer too slow)

    // The receiver's errors: the signs of a wrong rate or a bad line.
    uint64_t LineErrors() const { return framing + parity + breaks; }
    // Bytes lost after the receiver read them right.
    uint64_t Lost() const { return overrun + readerLost; }

    PortErrors& operator+=(const PortErrors& other) {
        framing += other.framing;
        parity += other.parity;
        breaks += other.breaks;
        overrun += other.overrun;
        readerLost += other.readerLost;
        return *this;
    }
};
