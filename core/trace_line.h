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

#include <cstdint>
#include <string>
#include <string_view>

namespace trace_line {

inline constexpr std::string_view kHeader = "Timestamp,Level,Message";

// Appends milliseconds as seconds with three decimals: 3140 gives 3.140.
void AppendTime(int64_t ms, std::string& out);

// Appends one row's line, CR LF included.
void AppendLine(int64_t ms, int64_t level, std::string_view message, std::string& out);

}  // namespace trace_line
