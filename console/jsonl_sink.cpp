// SPDX-License-Identifier: MIT
#include "console/jsonl_sink.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "console/json_text.h"
#include "core/trace_line.h"
#include "core/wall_time.h"
#include "core/wire.h"

namespace {

// Builds each row's JSON object piece by piece as the callbacks report its start, fields and end,
// then appends the finished line to out_. Pieces go into row_ through a raw pointer: a method asks
// Room for the most it may write, writes unchecked, and hands the new end to End before the next
// Room, which may move the storage. The flags idPending_, argsOpen_ and stringOpen_ carry what is
// unfinished from one callback to the next, so the callbacks must come in row order.
template <typename T>
char* put_number(char* out, T value) {
    // The 32 is only the bound given to to_chars; callers must have reserved it. A 64-bit integer
    // takes at most 20 characters, a double in shortest form at most 24.
    return std::to_chars(out, out + 32, value).ptr;
}

// Whether a real of this type is read as fixed point.
bool read_as_fixed(uint8_t type, const ConsoleFormats& formats) {
    return type == wire::kFixed8_8 || (type == wire::kReal32 && formats.real32Fixed) ||
           (type == wire::kReal64 && formats.real64Fixed);
}

// The start of an arg's object, {"type":"i32","value":, for a field of type.
std::string_view arg_start(uint8_t type, const ConsoleFormats& formats) {
    static const auto kStarts = [] {
        const auto start = [](const char* name) {
            return std::string("{\"type\":\"") + (name != nullptr ? name : "") + "\",\"value\":";
        };
        // Sixteen slots for the type codes, and two for the reals that the formats read as fixed
        // point.
        std::array<std::string, 18> starts;
        for (uint8_t t = 0; t < 16; ++t)
            starts[t] = start(type_name(t));
        starts[16] = start("fix16_16");
        starts[17] = start("fix32_32");
        return starts;
    }();
    if (type == wire::kReal32 && formats.real32Fixed) return kStarts[16];
    if (type == wire::kReal64 && formats.real64Fixed) return kStarts[17];
    // The mask keeps the index within the first 16 slots for whatever type comes.
    return kStarts[type & 0x0F];
}

// A fixed-size value as JSON: at most kValueRoom bytes.
char* write_value(const TypedValue& v, const ConsoleFormats& formats, char* out) {
    switch (v.type) {
        case wire::kInt8:
        case wire::kInt16:
        case wire::kInt32:
        case wire::kInt64:
            return put_number(out, v.Signed());
        case wire::kFixed8_8:
        case wire::kReal32:
        case wire::kReal64:
            if (read_as_fixed(v.type, formats)) return put_number(out, v.Fixed());
            // JSON has no infinity or NaN, so these leave the switch for the null below.
            if (!std::isfinite(v.Ieee())) break;
            // Narrowed to float so that the shortest form is the float's: 0.1f gives 0.1, not
            // 0.10000000149011612.
            if (v.type == wire::kReal32) return put_number(out, static_cast<float>(v.Ieee()));
            return put_number(out, v.Ieee());
        default:
            return put_number(out, v.Unsigned());
    }
    std::memcpy(out, "null", 4);
    return out + 4;
}

// Texts of known length, written through a pointer.
template <size_t N>
char* put(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + (N - 1);
}

char* put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// The most a value takes: a number in shortest form, or "null".
constexpr size_t kValueRoom = 32;

}  // namespace

std::string_view JsonLinesSink::Times(const ConsoleRow& row) {
    return times_.For(row, [this](const ConsoleRow& times, std::string& text) {
        // The object stays open here; RowEnded or AppendEvent writes its closing brace.
        text.assign("{\"t\":");
        trace_line::AppendTime(times.time, text);
        if (times.wallKnown) {
            text += ",\"wall\":\"";
            wall_.Append(times.wall, text);
            text += '"';
        }
    });
}

std::string_view JsonLinesSink::Name(uint64_t number, std::string_view text, bool known) {
    if (!known) return "\"name\":null";
    NameText& name = names_[number & 0xFF];
    // Numbers with the same low byte share a slot, so 1 and 257 push each other out. The text is
    // compared as well, as a number's text may change. The empty test tells an unused slot, which
    // would otherwise match number 0 with an empty text.
    if (name.json.empty() || name.number != number || name.text != text) {
        name.number = number;
        name.text = text;
        name.json.assign("\"name\":");
        append_json_string(text, name.json);
    }
    return name.json;
}

void JsonLinesSink::RowStarted(const ConsoleRow& row) {
    message_ = row.kind == ConsoleRow::Kind::kMessage;
    idPending_ = argsOpen_ = stringOpen_ = false;
    args_ = 0;
    row_.Clear();
    const std::string_view times = Times(row);
    // The 64 covers 17 characters for continued, 9 for the level's name and the 32 that put_number
    // may use.
    char* p = row_.Room(times.size() + 64);
    p = put(p, times);
    if (row.continued) p = put(p, ",\"continued\":true");
    if (message_) {
        p = put(p, ",\"level\":");
        p = put_number(p, row.level + 1);
    }
    row_.End(p);
}

void JsonLinesSink::FieldBegun(uint8_t type) {
    // A string's end is not reported by a callback of its own; the next field or the row's end
    // closes it.
    if (stringOpen_) EndString();
    // A message row that starts with a message number has it as its id and name.
    if (message_ && !argsOpen_ && type == wire::kMessage) {
        // Nothing is written yet, as the number and its name come only with FieldValue.
        idPending_ = true;
        return;
    }
    const std::string_view start = arg_start(type, Formats());
    char* p = row_.Room(start.size() + 16);
    if (!argsOpen_) {
        p = put(p, ",\"args\":[");
        argsOpen_ = true;
    }
    if (args_++ > 0) *p++ = ',';
    p = put(p, start);
    row_.End(p);
    if (type == wire::kString) {
        stringOpen_ = true;
        string_.clear();
    }
}

void JsonLinesSink::FieldValue(const TypedValue& value, std::string_view text, bool known) {
    const uint8_t type = value.type;
    if (idPending_) {
        idPending_ = false;
        const std::string_view name = Name(value.Unsigned(), text, known);
        char* p = row_.Room(name.size() + kValueRoom + 32);
        p = put(p, ",\"id\":");
        p = put_number(p, value.Unsigned());
        *p++ = ',';
        p = put(p, name);
        p = put(p, ",\"args\":[");
        // Opened even if no field follows, so a later message number in this row becomes an
        // ordinary arg.
        argsOpen_ = true;
        row_.End(p);
        return;
    }
    const std::string_view name =
        type == wire::kMessage ? Name(value.Unsigned(), text, known) : std::string_view();
    // The 2 are the comma before the name and the closing brace.
    char* p = row_.Room(name.size() + kValueRoom + 2);
    p = write_value(value, Formats(), p);
    if (type == wire::kMessage) {
        *p++ = ',';
        p = put(p, name);
    }
    *p++ = '}';
    row_.End(p);
}

void JsonLinesSink::FieldCharacters(std::string_view chars) {
    if (stringOpen_) string_.append(chars);
}

void JsonLinesSink::EndString() {
    stringOpen_ = false;
    char* p = row_.Room(json_string_room(string_.size()) + 1);
    p = write_json_string(string_, p);
    *p++ = '}';
    row_.End(p);
}

// One row's JSON object and its line end: the row's JSON so far, its args closed and its text.
void JsonLinesSink::RowEnded(const ConsoleRow& row) {
    if (stringOpen_) EndString();
    char* p = row_.Room(json_string_room(row.text.size()) + 32);
    if (message_) {
        // A message row whose fields never opened the list still gets an empty one.
        if (!argsOpen_) p = put(p, ",\"args\":[");
        *p++ = ']';
    }
    p = put(p, ",\"text\":");
    p = write_json_string(row.text, p);
    p = put(p, "}\n");
    row_.End(p);
    out_.append(row_.View());
}

void JsonLinesSink::AppendEvent(std::string_view kind, std::string_view text,
                                std::string_view detail, uint32_t tick) {
    // Written straight to out_, where only finished rows stand, so an event cannot land inside the
    // row being built in row_.
    out_ += Times(TimesAt(tick));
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
