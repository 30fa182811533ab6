// SPDX-License-Identifier: MIT
// The console viewer's text form: one line per row (console/console_rows.h), written as the
// row's pieces come. A message row's line starts with its time, "%3ld.%03ld: " (seconds with
// three decimals), and " - " per nesting level (as core/level_marks.h bounds it); a text row
// (plain characters) has no time. The first line is preceded by a line end, as the viewer has
// always written it; each row's line ends once the row is complete.
//
// The time column shows seconds since the first line (kRelative, the default), since the
// line before (kDelta, in the same form), the wall-clock time in UTC (kWall:
// "2026-12-21T13:05:10.123Z: ") or the local time of day (kLocal: "13:05:10.123: "); the last
// two once the wall clock is known (SetWallClock), as kRelative until then.
//
// The message table is the caller's and must outlive the sink. One thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "console/console_rows.h"

enum class TimeStyle : uint8_t { kRelative, kWall, kDelta, kLocal };

// Appends the time column of row in style, its ": " included.
void append_time_column(const ConsoleRow& row, TimeStyle style, std::string& out);

class ConsoleSink : public ConsoleRowSink {
  public:
    explicit ConsoleSink(const MessageTable& table, TickSource tick = tick_count_ms)
        : ConsoleRowSink(table, tick, FormTakes::kPieces) {}

    void SetTimeStyle(TimeStyle style) { style_ = style; }

  protected:
    void RowStarted(const ConsoleRow& row) override;
    void RowEnded(const ConsoleRow& row) override;

  private:
    TimeStyle style_ = TimeStyle::kRelative;
    bool started_ = false;
};
