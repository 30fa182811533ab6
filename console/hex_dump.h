// SPDX-License-Identifier: MIT
// The console viewer's hex dump (--format hex, --hex): the received bytes as they came, to
// check the wiring and the baud rate before any header is right. Each read is shown in lines
// of up to 16 bytes, each line with the read's time (the time column of the text form, in its
// styles), the bytes in hexadecimal and the printable ones as characters:
//       1.234: cc 02 01 d4 e8 03 00 00 64 62 67 3a 20 69 64 6c  |........dbg: idl|
//       1.234: 65 0d 0a                                         |e..|
// Delta is the time since the read before.
//
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console_sink.h"
#include "console/line_clock.h"

class HexDump {
  public:
    explicit HexDump(TimeStyle style) : style_(style) {}

    // Appends the lines of one read taken at tick (ms).
    void Read(const uint8_t* bytes, size_t count, uint32_t tick);
    void SetWallClock(int64_t unixMs, uint32_t tick, int32_t utcOffsetSeconds) {
        clock_.SetWallClock(unixMs, tick);
        utcOffset_ = utcOffsetSeconds;
    }
    // The times a line at tick shows, as a row of the text form would have them.
    ConsoleRow TimesAt(uint32_t tick) const;

    std::string& Text() { return out_; }

  private:
    TimeStyle style_;
    LineClock clock_;
    int32_t utcOffset_ = 0;
    std::string out_;
};
