// SPDX-License-Identifier: MIT
#include "console/jsonl_sink.h"

#include <array>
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

std::string_view json_type_name(uint8_t type, const ConsoleFormats& formats) {
    if (type == wire::kReal32 && formats.real32Fixed) return "fix16_16";
    if (type == wire::kReal64 && formats.real64Fixed) return "fix32_32";
    // The names of the wire's types (type_name's), their lengths known.
    static const auto kNames = [] {
        std::array<std::string_view, 16> names{};
        for (uint8_t t = 0; t < 16; ++t)
            if (const char* name = type_name(t)) names[t] = name;
        return names;
    }();
    return kNames[type & 0x0F];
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

// A text of known length in one append (no strlen of it).
template <size_t N>
void put(std::string& out, const char (&text)[N]) {
    out.append(text, N - 1);
}

}  // namespace

void JsonLinesSink::AppendName(const RowField& field) {
    if (!field.known) {
        put(out_, "\"name\":null");
        return;
    }
    const uint64_t number = field.value.Unsigned();
    Name& name = names_[number & 0xFF];
    if (name.json.empty() || name.number != number || name.text != field.chars) {
        name.number = number;
        name.text = field.chars;
        name.json.assign("\"name\":");
        append_json_string(field.chars, name.json);
    }
    out_ += name.json;
}

// One row's JSON object and its line end, in one buffer with appends of known sizes.
void JsonLinesSink::RowEnded(const ConsoleRow& row) {
    const ConsoleFormats& formats = Formats();
    std::string& out = out_;
    put(out, "{\"t\":");
    trace_line::AppendTime(row.time, out);
    if (row.wallKnown) {
        put(out, ",\"wall\":\"");
        wall_.Append(row.wall, out);
        out += '"';
    }
    if (row.continued) put(out, ",\"continued\":true");
    if (row.kind == ConsoleRow::Kind::kMessage) {
        put(out, ",\"level\":");
        append_number(row.level + 1, out);
        size_t first = 0;
        if (!row.fields.empty() && row.fields[0].value.type == wire::kMessage) {
            put(out, ",\"id\":");
            append_number(row.fields[0].value.Unsigned(), out);
            out += ',';
            AppendName(row.fields[0]);
            first = 1;
        }
        put(out, ",\"args\":[");
        for (size_t i = first; i < row.fields.size(); ++i) {
            const RowField& field = row.fields[i];
            if (i > first) out += ',';
            put(out, "{\"type\":\"");
            out += json_type_name(field.value.type, formats);
            put(out, "\",\"value\":");
            append_value(field, formats, out);
            if (field.value.type == wire::kMessage) {
                out += ',';
                AppendName(field);
            }
            out += '}';
        }
        out += ']';
    }
    put(out, ",\"text\":");
    append_json_string(row.text, out);
    put(out, "}\n");
}

void JsonLinesSink::AppendEvent(std::string_view kind, std::string_view text,
                                std::string_view detail, uint32_t tick) {
    const ConsoleRow times = TimesAt(tick);
    out_ += "{\"t\":";
    trace_line::AppendTime(times.time, out_);
    if (times.wallKnown) {
        out_ += ",\"wall\":\"";
        wall_.Append(times.wall, out_);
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
