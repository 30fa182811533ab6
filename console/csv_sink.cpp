// SPDX-License-Identifier: MIT
#include "console/csv_sink.h"

#include <charconv>

#include "core/trace_line.h"
#include "core/utf8.h"
#include "core/wall_time.h"

void append_csv_field(std::string_view bytes, std::string& out) {
    // One pass: written as it goes, the opening quote put in front once a byte asks for it.
    const size_t start = out.size();
    bool quoted = false;
    size_t run = 0;  // start of the bytes that are copied as they stand
    for (size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte >= 0x80) {
            if (const size_t length = utf8_decode(bytes, i).size) {
                i += length;
                continue;
            }
        } else if (byte != '"') {
            quoted = quoted || byte == ',' || byte == '\r' || byte == '\n';
            ++i;
            continue;
        }
        out.append(bytes.data() + run, i - run);
        if (byte == '"') {
            out += "\"\"";
            quoted = true;
        } else {  // the Latin-1 character of the byte, in UTF-8
            out += static_cast<char>(0xC0 | byte >> 6);
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
        run = ++i;
    }
    out.append(bytes.data() + run, bytes.size() - run);
    if (quoted) {
        out.insert(start, 1, '"');
        out += '"';
    }
}

CsvSink::CsvSink(const MessageTable& table, TickSource tick)
    : ConsoleRowSink(table, tick, true, false) {
    out_ += "t,wall,level,text\r\n";
}

void CsvSink::RowEnded(const ConsoleRow& row) {
    trace_line::AppendTime(row.time, out_);
    out_ += ',';
    if (row.wallKnown) {
        constexpr int64_t kDayMs = 24 * 3600 * 1000;
        const int64_t day = row.wall >= 0 ? row.wall / kDayMs : -((kDayMs - 1 - row.wall) / kDayMs);
        if (day != day_) {
            date_.clear();
            append_iso8601_utc(day * kDayMs, date_);
            date_.resize(date_.find('T') + 1);
            day_ = day;
        }
        out_ += date_;
        append_time_of_day(row.wall, out_);
        out_ += 'Z';
    }
    out_ += ',';
    if (row.kind == ConsoleRow::Kind::kMessage) {
        char level[16];
        out_.append(level, std::to_chars(level, level + sizeof level, row.level + 1).ptr);
    }
    out_ += ',';
    append_csv_field(row.text, out_);
    out_ += "\r\n";
}
