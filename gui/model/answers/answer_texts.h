// SPDX-License-Identifier: MIT
// The texts the window shows of the answers: a block's duration and rows, the quick filter's
// count, the stop at a match. Durations are differences of reception times, which the clock
// gives in whole milliseconds: a block within one read lasts "< 1 ms".
//
// Plain functions, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "< 1 ms" for 0, "12 ms" below a second, "1.234 s" from there on (a negative duration, of
// rows loaded out of time order, with its sign).
std::string DurationText(int64_t milliseconds);

// A block's tool tip: its first row's text (cut after about eighty characters), then
// " … 12 ms, 6 rows" for a closed block or " … open, 6 rows so far" for one that is not, then a
// line that says what the duration measures.
std::string BlockToolTipText(std::string_view firstRowText, bool closed, int64_t milliseconds,
                             int64_t rows);
inline constexpr std::string_view kDurationNote =
    "Duration: between the reception of the first and the last row";

// "1,234 of 10,000,000 rows".
std::string QuickCountText(int64_t matched, int64_t rows);

// "Stopped at row 12,345: text" (the row counted from 1, the text cut as the tool tip's).
std::string StopAtMatchText(int32_t row, std::string_view text);
