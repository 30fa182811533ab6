// SPDX-License-Identifier: MIT
// The console viewer's CSV output (--format csv): RFC 4180 in UTF-8, for spreadsheets and
// scripts (Python's csv module reads it back row for row). A header line names the columns:
//     t,wall,level,text
//     1.234,2026-12-21T13:05:10.123Z,1,Temperature 1000
//     1.300,2026-12-21T13:05:10.189Z,,"dbg: ready, ""ok"""
// t: seconds since the first row; wall: the wall-clock time in UTC (empty while it is not
// known); level: 1 for the outermost (empty for rows of plain text); text: the row as the
// text form shows it. A field that holds a comma, a double quote or a line break is quoted,
// its double quotes doubled. Bytes that form UTF-8 stay characters; every other byte becomes
// the Latin-1 character of its number (0xBB gives »), as the JSON form reads it. Each line
// ends with CR LF.
//
// The sink keeps the text it makes; its owner writes it out and clears it (Text).
#pragma once

#include <string>
#include <string_view>

#include "console/console_rows.h"
#include "core/wall_time.h"

// Appends bytes as one CSV field, quoted where it must be.
void append_csv_field(std::string_view bytes, std::string& out);

class CsvSink : public ConsoleRowSink {
  public:
    explicit CsvSink(const MessageTable& table, TickSource tick = tick_count_ms);

  protected:
    void RowEnded(const ConsoleRow& row) override;

  private:
    Iso8601UtcWriter wall_;
    RowTimesText times_;  // "t,wall,"
};
