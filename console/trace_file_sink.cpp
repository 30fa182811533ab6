// SPDX-License-Identifier: MIT
#include "console/trace_file_sink.h"

#include "core/trace_line.h"

// Starts the output with the header line, then adds one line per ended row, writing level 0 as 1.
TraceFileSink::TraceFileSink(const MessageTable& table, TickSource tick)
    : ConsoleRowSink(table, tick, FormTakes::kText) {
    out_.append(trace_line::kHeader);
    out_ += "\r\n";
}

void TraceFileSink::RowEnded(const ConsoleRow& row) {
    trace_line::AppendLine(row.time, row.level + 1, row.text, out_);
}
