// SPDX-License-Identifier: MIT
// Wall-clock times: milliseconds since 1970-01-01 00:00 UTC (Unix time), as captures keep
// them and machine-readable output shows them.
//
// Pure functions except the two that read the system's clock and time zone; any thread.
#pragma once

#include <cstdint>
#include <string>

// The wall-clock times the viewers take from outside (a capture's wall-clock record): from
// 1970-01-01T00:00:00.000Z to 9999-12-31T23:59:59.999Z. Every form they are shown in has room
// for them (four-digit years), and sums with any 32-bit offset stay far inside 64 bits.
inline constexpr int64_t kWallClockMinMs = 0;
inline constexpr int64_t kWallClockMaxMs = 253'402'300'799'999;
inline bool wall_clock_in_range(int64_t unixMs) {
    return unixMs >= kWallClockMinMs && unixMs <= kWallClockMaxMs;
}
// Why a time is refused, for the messages of the readers.
inline constexpr char kWallClockRange[] = "the years 1970 to 9999";

// The system's wall-clock time now.
int64_t wall_clock_ms();

// The local time zone's offset from UTC at the given time, in seconds (east positive).
int32_t utc_offset_seconds(int64_t unixMs);

// Appends the time of day of a time in ms (since any midnight, before it too) as
// "HH:MM:SS.mmm".
void append_time_of_day(int64_t ms, std::string& out);

// Appends the time in ISO 8601 as UTC with milliseconds: "2026-12-21T13:05:10.123Z".
// Years outside 0000-9999 keep their digits ("-0001-...", "10000-...").
void append_iso8601_utc(int64_t unixMs, std::string& out);

// append_iso8601_utc for a writer of many times in a row (an output form's rows): the date
// part is worked out once per day, the time of day in one step. One thread at a time.
class Iso8601UtcWriter {
  public:
    void Append(int64_t unixMs, std::string& out);

  private:
    int64_t day_ = INT64_MIN;  // the day date_ holds, in days since 1970
    std::string date_;         // "2026-12-21T"
};
