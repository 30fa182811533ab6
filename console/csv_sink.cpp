// SPDX-License-Identifier: MIT
#include "console/csv_sink.h"

#include "core/trace_line.h"

CsvSink::CsvSink(const MessageTable& table, TickSource tick) : ConsoleRowSink(table, tick) {
    out_.append(trace_line::kHeader);
    out_ += "\r\n";
}

void CsvSink::WriteRow(const ConsoleRow& row) {
    trace_line::AppendLine(row.time, row.level + 1, row.text, out_);
}
