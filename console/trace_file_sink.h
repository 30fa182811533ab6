// SPDX-License-Identifier: MIT
// The console viewer's .trace output (--format trace): the lines of a .trace file
// (core/trace_line.h), so that the desktop viewer loads it. The header line comes first; then
// one line per row with its time (seconds since the first row), its level (1 for the
// outermost; text rows 1) and its text as the text form shows it after the time and level
// marks.
//
// The sink keeps the text it makes; its owner writes it out and clears it (Text).
#pragma once

#include "console/console_rows.h"

class TraceFileSink : public ConsoleRowSink {
  public:
    explicit TraceFileSink(const MessageTable& table, TickSource tick = tick_count_ms);

  protected:
    void RowEnded(const ConsoleRow& row) override;
};
