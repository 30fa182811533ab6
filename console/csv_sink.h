// SPDX-License-Identifier: MIT
// The console viewer's CSV output: the lines of a .trace file (trace_line.h), so that the
// desktop viewer loads it. The header line comes first; then one line per row with its time
// (seconds since the first row), its level (1 for the outermost; text rows 1) and its text as
// the text form shows it after the time and level marks.
//
// The sink keeps the text it makes; its owner writes it out and clears it (Text).
#pragma once

#include <string>

#include "console/console_rows.h"

class CsvSink : public ConsoleRowSink {
  public:
    explicit CsvSink(const MessageTable& table, TickSource tick = tick_count_ms);
    std::string& Text() { return out_; }

  protected:
    void WriteRow(const ConsoleRow& row) override;

  private:
    std::string out_;
};
