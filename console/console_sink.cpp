// SPDX-License-Identifier: MIT
#include "console/console_sink.h"

#include "core/level_marks.h"
#include "core/trace_line.h"
#include "core/wall_time.h"

void append_time_column(const ConsoleRow& row, TimeStyle style, std::string& out) {
    if (style == TimeStyle::kWall && row.wallKnown) {
        append_iso8601_utc(row.wall, out);
    } else if (style == TimeStyle::kLocal && row.wallKnown) {
        append_time_of_day(row.wall + int64_t{row.utcOffsetSeconds} * 1000, out);
    } else {
        // "%3ld.%03ld: " without printf, which would dominate the console's decoding time, and
        // in one append: the seconds right-aligned in three columns.
        const uint32_t ms = style == TimeStyle::kDelta ? row.delta : row.time;
        char text[trace_line::kTimeRoom + 4] = {' ', ' '};
        char* end = trace_line::WriteTime(ms, text + (ms < 10000 ? 2 : ms < 100000 ? 1 : 0));
        *end++ = ':';
        *end++ = ' ';
        out.append(text, end);
        return;
    }
    out += ": ";
}

void ConsoleSink::RowStarted(const ConsoleRow& row) {
    if (row.continued) return;  // the line goes on
    if (!started_) {
        out_ += '\n';
        started_ = true;
    }
    if (row.kind != ConsoleRow::Kind::kMessage) return;
    append_time_column(row, style_, out_);
    append_level_marks(out_, row.level, " - ");
}

void ConsoleSink::RowEnded(const ConsoleRow&) {
    if (!Cutting()) out_ += '\n';
}
