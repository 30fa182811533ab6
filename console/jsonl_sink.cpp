// SPDX-License-Identifier: MIT
#include "console/jsonl_sink.h"

#include <charconv>
#include <cmath>

#include "console/json_text.h"
#include "core/trace_line.h"
#include "core/wall_time.h"
#include "core/wire.h"

namespace {

template <typename T>
void append_number(T value, std::string& out) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

void append_real(double value, bool single, std::string& out) {
    if (!std::isfinite(value)) {
        out += "null";
    } else if (single) {
        append_number(static_cast<float>(value), out);
    } else {
        append_number(value, out);
    }
}

// Whether a real of this type is read as fixed point.
bool read_as_fixed(uint8_t type, const ConsoleFormats& formats) {
    return type == wire::kFixed8_8 || (type == wire::kReal32 && formats.real32Fixed) ||
           (type == wire::kReal64 && formats.real64Fixed);
}

const char* json_type_name(uint8_t type, const ConsoleFormats& formats) {
    if (type == wire::kReal32 && formats.real32Fixed) return "fix16_16";
    if (type == wire::kReal64 && formats.real64Fixed) return "fix32_32";
    return type_name(type);
}

void append_value(const RowField& field, const ConsoleFormats& formats, std::string& out) {
    const TypedValue& v = field.value;
    switch (v.type) {
        case wire::kInt8:
        case wire::kInt16:
        case wire::kInt32:
        case wire::kInt64:
            append_number(v.Signed(), out);
            break;
        case wire::kUInt8:
        case wire::kUInt16:
        case wire::kUInt32:
        case wire::kUInt64:
        case wire::kMessage:
            append_number(v.Unsigned(), out);
            break;
        case wire::kFixed8_8:
        case wire::kReal32:
        case wire::kReal64:
            if (read_as_fixed(v.type, formats))
                append_number(v.Fixed(), out);
            else
                append_real(v.Ieee(), v.type == wire::kReal32, out);
            break;
        case wire::kString:
            append_json_string(field.chars, out);
            break;
    }
}

void append_name(const RowField& field, std::string& out) {
    out += "\"name\":";
    if (field.known)
        append_json_string(field.chars, out);
    else
        out += "null";
}

// Appends one row's JSON object and its line end.
void append_json_row(const ConsoleRow& row, const ConsoleFormats& formats, std::string& out) {
    out += "{\"t\":";
    trace_line::AppendTime(row.time, out);
    if (row.wallKnown) {
        out += ",\"wall\":\"";
        append_iso8601_utc(row.wall, out);
        out += '"';
    }
    if (row.continued) out += ",\"continued\":true";
    if (row.kind == ConsoleRow::Kind::kMessage) {
        out += ",\"level\":";
        append_number(row.level + 1, out);
        size_t first = 0;
        if (!row.fields.empty() && row.fields[0].value.type == wire::kMessage) {
            out += ",\"id\":";
            append_number(row.fields[0].value.Unsigned(), out);
            out += ',';
            append_name(row.fields[0], out);
            first = 1;
        }
        out += ",\"args\":[";
        for (size_t i = first; i < row.fields.size(); ++i) {
            const RowField& field = row.fields[i];
            if (i > first) out += ',';
            out += "{\"type\":\"";
            out += json_type_name(field.value.type, formats);
            out += "\",\"value\":";
            append_value(field, formats, out);
            if (field.value.type == wire::kMessage) {
                out += ',';
                append_name(field, out);
            }
            out += '}';
        }
        out += ']';
    }
    out += ",\"text\":";
    append_json_string(row.text, out);
    out += "}\n";
}

}  // namespace

void JsonLinesSink::AppendEvent(std::string_view kind, std::string_view text,
                                std::string_view detail, uint32_t tick) {
    const ConsoleRow times = TimesAt(tick);
    out_ += "{\"t\":";
    trace_line::AppendTime(times.time, out_);
    if (times.wallKnown) {
        out_ += ",\"wall\":\"";
        append_iso8601_utc(times.wall, out_);
        out_ += '"';
    }
    out_ += ",\"event\":";
    append_json_string(kind, out_);
    out_ += ",\"text\":";
    append_json_string(text, out_);
    if (!detail.empty()) {
        out_ += ",\"detail\":";
        append_json_string(detail, out_);
    }
    out_ += "}\n";
}

void JsonLinesSink::RowEnded(const ConsoleRow& row) {
    append_json_row(row, Formats(), out_);
}
