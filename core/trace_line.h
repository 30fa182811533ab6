// SPDX-License-Identifier: MIT
// The lines of a .trace file, written by the desktop viewer and by the console viewer's CSV
// output alike, so that either viewer's file loads into the desktop viewer:
//     Timestamp,Level,Message
//     1.500,2,"Motor start 3"
// Each line ends with CR LF. The time is seconds with three decimals ("%ld.%03ld" of the
// milliseconds, a negative time with one leading minus: -1.500); the level is 1 for the
// outermost; the message is written between double quotes with its leading spaces removed and
// every LF replaced by the byte 0xB6, and nothing else escaped.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trace_line {

inline constexpr std::string_view kHeader = "Timestamp,Level,Message";

// Appends milliseconds as seconds with three decimals: 3140 gives 3.140.
void AppendTime(int64_t ms, std::string& out);
// AppendTime into a buffer with kTimeRoom bytes free at out; returns the end of the time.
inline constexpr size_t kTimeRoom = 24;
char* WriteTime(int64_t ms, char* out);

// Appends one row's line, CR LF included.
void AppendLine(int64_t ms, int64_t level, std::string_view message, std::string& out);

// Reads one line, its line end (LF or CR LF) already taken off, as the desktop viewer loads it:
// a row when the first field is a whole decimal number of seconds (digits with an optional sign,
// point and exponent), which gives ms truncated towards zero (clamped to 32 bits). level is the
// second field when it is an integer, else 1; message the rest after the second comma, with one
// enclosing pair of double quotes removed. False for any other line (the header line, say).
bool ParseLine(std::string_view line, int64_t& ms, int64_t& level, std::string_view& message);

}  // namespace trace_line
