// SPDX-License-Identifier: MIT
#include "console/csv_sink.h"

#include <charconv>

#include "console/byte_scan.h"
#include "core/trace_line.h"
#include "core/utf8.h"
#include "core/wall_time.h"

// Turns finished rows into CSV lines appended to the sink's text. RowEnded writes the time
// columns, then the level, and passes the row's text through append_csv_field, which looks once
// for bytes that force quotes and then copies the field in runs, breaking a run only to double a
// quote or recode a stray byte.
void append_csv_field(std::string_view bytes, std::string& out) {
    // A word at a time: whether the field needs quotes, then the runs copied as they stand.
    const auto special = [](uint64_t word) {
        return byte_scan::HasByte(word, ',') | byte_scan::HasByte(word, '"') |
               byte_scan::HasByte(word, '\r') | byte_scan::HasByte(word, '\n');
    };
    bool quoted = false;
    for (size_t i = byte_scan::SkipClear(bytes, 0, special); i < bytes.size() && !quoted;
         i = byte_scan::SkipClear(bytes, i + 1, special)) {
        // Where the scan stops is only a candidate; the byte itself decides, and otherwise the
        // scan resumes one further on.
        const char c = bytes[i];
        quoted = c == ',' || c == '"' || c == '\r' || c == '\n';
    }
    if (quoted) out += '"';
    const auto plain = [](uint64_t word) {
        return byte_scan::HasByte(word, '"') | (word & byte_scan::kHighs);
    };
    size_t run = 0;  // start of the bytes that are copied as they stand
    for (size_t i = byte_scan::SkipClear(bytes, 0, plain); i < bytes.size();) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte != '"' && byte < 0x80) {
            i = byte_scan::SkipClear(bytes, i + 1, plain);
            continue;
        }
        if (byte >= 0x80) {
            if (const size_t length = utf8_decode(bytes, i).size) {
                // The run's start stays put, so a whole UTF-8 sequence is copied unchanged with
                // its neighbours; size 0 falls through to the recoding below.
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

// The CSV has the row's text, not its fields.
CsvSink::CsvSink(const MessageTable& table, TickSource tick)
    : ConsoleRowSink(table, tick, FormTakes::kText) {
    out_ += "t,wall,level,text\r\n";
}

// A row cut at kMaxRowBytes comes here once per piece, so it gives several lines with the same
// times and level.
void CsvSink::RowEnded(const ConsoleRow& row) {
    out_ += times_.For(row, [this](const ConsoleRow& times, std::string& text) {
        trace_line::AppendTime(times.time, text);
        text += ',';
        if (times.wallKnown) wall_.Append(times.wall, text);
        text += ',';
    });
    char level[16];
    char* end = level;
    // Level 0 gives "1,", a text row just ","; the conversion is denied the last byte to leave
    // room for the comma.
    if (row.kind == ConsoleRow::Kind::kMessage)
        end = std::to_chars(level, level + sizeof level - 1, row.level + 1).ptr;
    *end++ = ',';
    out_.append(level, end);
    append_csv_field(row.text, out_);
    out_ += "\r\n";
}
