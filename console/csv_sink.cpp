// SPDX-License-Identifier: MIT
#include "console/csv_sink.h"

#include <charconv>

#include "core/trace_line.h"
#include "core/utf8.h"
#include "core/wall_time.h"

void append_csv_field(std::string_view bytes, std::string& out) {
    const bool quoted = bytes.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) out += '"';
    size_t run = 0;  // start of the bytes that are copied as they stand
    for (size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte != '"' && byte < 0x80) {
            ++i;
            continue;
        }
        if (byte >= 0x80) {
            if (const size_t length = utf8_decode(bytes, i).size) {
                i += length;
                continue;
            }
        }
        out.append(bytes.data() + run, i - run);
        if (byte == '"') {
            out += "\"\"";
        } else {  // the Latin-1 character of the byte, in UTF-8
            out += static_cast<char>(0xC0 | byte >> 6);
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
        run = ++i;
    }
    out.append(bytes.data() + run, bytes.size() - run);
    if (quoted) out += '"';
}

CsvSink::CsvSink(const MessageTable& table, TickSource tick) : ConsoleRowSink(table, tick, true) {
    out_ += "t,wall,level,text\r\n";
}

void CsvSink::RowEnded(const ConsoleRow& row) {
    trace_line::AppendTime(row.time, out_);
    out_ += ',';
    if (row.wallKnown) append_iso8601_utc(row.wall, out_);
    out_ += ',';
    if (row.kind == ConsoleRow::Kind::kMessage) {
        char level[16];
        out_.append(level, std::to_chars(level, level + sizeof level, row.level + 1).ptr);
    }
    out_ += ',';
    append_csv_field(row.text, out_);
    out_ += "\r\n";
}
