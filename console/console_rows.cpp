// SPDX-License-Identifier: MIT
#include "console/console_rows.h"

#include "core/msglist.h"
#include "core/value_format.h"
#include "core/wire.h"

void ConsoleRowSink::Begin(ConsoleRow::Kind kind, uint32_t tick, int32_t level, uint8_t placement) {
    EndRow();
    row_.kind = kind;
    row_.placement = placement;
    row_.time = clock_.RelativeAt(tick);
    row_.wallKnown = clock_.WallKnown();
    row_.wall = row_.wallKnown ? clock_.WallAt(tick) : 0;
    row_.level = level < 0 ? 0 : level;
    row_.continued = false;
    for (RowField& field : row_.fields)
        spare_.push_back(std::move(field.chars));
    row_.fields.clear();
    row_.text.clear();
    open_ = true;
}

RowField& ConsoleRowSink::AddField(uint8_t type) {
    RowField& field = row_.fields.emplace_back();
    field.value.type = type;
    if (!spare_.empty()) {
        field.chars.swap(spare_.back());
        field.chars.clear();
        spare_.pop_back();
    }
    return field;
}

void ConsoleRowSink::CutWhenFull(bool stringOpen) {
    // The characters of the fields are also in the text: counted twice over, with the fields.
    const size_t bytes = 2 * row_.text.size() + row_.fields.size() * sizeof(RowField);
    if (!open_ || bytes < kMaxRowBytes) return;
    const uint8_t openType = stringOpen ? row_.fields.back().value.type : 0;
    EndRow();
    if (stopped_) return;
    // Kind, time, wall-clock time and level stay the row's.
    for (RowField& field : row_.fields)
        spare_.push_back(std::move(field.chars));
    row_.fields.clear();
    row_.text.clear();
    row_.continued = true;
    row_.placement = 0;  // the row it goes on from opened or closed a level, not this one
    open_ = true;
    if (stringOpen) AddField(openType);
}

void ConsoleRowSink::EndRow() {
    if (!open_ || stopped_) return;
    open_ = false;
    WriteRow(row_);
    if (observer_ && !observer_(row_)) stopped_ = true;
}

void ConsoleRowSink::FieldStart(uint8_t header, int32_t level) {
    if (stopped_) return;
    if (continues_line(header, unrecognized_)) {
        if (open_) {
            row_.text += ' ';
        } else {  // nothing to continue: the text form shows a space and the value
            Begin(ConsoleRow::Kind::kMessage, tick_(), level, wire::placement_of(header));
        }
    } else {
        const uint32_t now = tick_();
        clock_.Start(now);
        Begin(ConsoleRow::Kind::kMessage, now, level, wire::placement_of(header));
        unrecognized_ = false;
    }
    AddField(wire::type_of(header));
}

void ConsoleRowSink::ValueOutput(uint8_t header, const uint8_t* payload) {
    if (stopped_) return;
    const uint8_t type = wire::type_of(header);
    RowField& field = row_.fields.back();
    field.value = TypedValue::FromPayload(type, payload);
    if (type == wire::kMessage) {
        const auto id = static_cast<uint16_t>(field.value.Unsigned());
        const char* text = msgfind(table_, id);
        field.known = text != nullptr;
        if (field.known) field.chars = text;
        format_console_message(id, text, row_.text);
    } else {
        format_console_value(type, payload, table_, row_.text);
    }
    CutWhenFull(false);
}

void ConsoleRowSink::StringCharacters(const uint8_t* chars, size_t count, bool complete) {
    if (stopped_) return;
    row_.fields.back().chars.append(reinterpret_cast<const char*>(chars), count);
    row_.text.append(reinterpret_cast<const char*>(chars), count);
    CutWhenFull(!complete);
}

void ConsoleRowSink::PlainCharacters(const uint8_t* chars, size_t count) {
    if (stopped_) return;
    if (!unrecognized_ || !open_) {
        Begin(ConsoleRow::Kind::kText, tick_(), 0);
        unrecognized_ = true;
    }
    row_.text.append(reinterpret_cast<const char*>(chars), count);
    CutWhenFull(false);
}

void ConsoleRowSink::ReservedHeader(uint8_t header) {
    if (stopped_) return;
    if (!open_) Begin(ConsoleRow::Kind::kText, tick_(), 0);
    row_.text += static_cast<char>(header);
    CutWhenFull(false);
}

void WatchedTextSink::FieldStart(uint8_t header, int32_t level) {
    rows_.FieldStart(header, level);
    if (!rows_.Stopped()) text_.FieldStart(header, level);
}

void WatchedTextSink::ValueOutput(uint8_t header, const uint8_t* payload) {
    rows_.ValueOutput(header, payload);
    if (!rows_.Stopped()) text_.ValueOutput(header, payload);
}

void WatchedTextSink::StringCharacters(const uint8_t* chars, size_t count, bool complete) {
    rows_.StringCharacters(chars, count, complete);
    if (!rows_.Stopped()) text_.StringCharacters(chars, count, complete);
}

void WatchedTextSink::PlainCharacters(const uint8_t* chars, size_t count) {
    rows_.PlainCharacters(chars, count);
    if (!rows_.Stopped()) text_.PlainCharacters(chars, count);
}

void WatchedTextSink::ReservedHeader(uint8_t header) {
    rows_.ReservedHeader(header);
    if (!rows_.Stopped()) text_.ReservedHeader(header);
}
