// SPDX-License-Identifier: MIT
#include "console/console_rows.h"

#include "core/msglist.h"
#include "core/wire.h"

void ConsoleRowSink::SetObserver(RowObserver observer) {
    observer_ = std::move(observer);
    keepRows_ = formsKeepRows_ || observer_ != nullptr;
}

ConsoleRow ConsoleRowSink::TimesAt(uint32_t tick) const {
    ConsoleRow row;
    row.time = clock_.RelativeAt(tick);
    row.wallKnown = clock_.WallKnown();
    row.wall = row.wallKnown ? clock_.WallAt(tick) : 0;
    row.utcOffsetSeconds = utcOffset_;
    return row;
}

bool ConsoleRowSink::Begin(ConsoleRow::Kind kind, uint32_t tick, int32_t level) {
    EndRow();
    if (stopped_) return false;
    row_.kind = kind;
    row_.time = clock_.RelativeAt(tick);
    row_.delta = kind == ConsoleRow::Kind::kMessage ? clock_.Delta() : 0;
    row_.wallKnown = clock_.WallKnown();
    row_.wall = row_.wallKnown ? clock_.WallAt(tick) : 0;
    row_.utcOffsetSeconds = utcOffset_;
    row_.level = level < 0 ? 0 : level;
    for (RowField& field : row_.fields)
        spare_.push_back(std::move(field.chars));
    row_.fields.clear();
    row_.text.clear();
    open_ = true;
    RowStarted(row_);
    return true;
}

void ConsoleRowSink::EndRow() {
    if (!open_ || stopped_) return;
    open_ = false;
    RowEnded(row_);
    if (observer_ && !observer_(row_)) stopped_ = true;
}

void ConsoleRowSink::Append(std::string_view text) {
    if (keepRows_) row_.text.append(text);
    RowText(text);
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

void ConsoleRowSink::FieldStart(uint8_t header, int32_t level) {
    if (stopped_) return;
    if (wire::placement_of(header) == wire::kContinue && MessageRowOpen()) {
        Append(" ");
    } else {
        const uint32_t now = tick_();
        clock_.Start(now);
        if (!Begin(ConsoleRow::Kind::kMessage, now, level)) return;
    }
    if (keepRows_) AddField(wire::type_of(header));
}

void ConsoleRowSink::ValueOutput(uint8_t header, const uint8_t* payload) {
    if (stopped_) return;
    const uint8_t type = wire::type_of(header);
    value_.clear();
    if (type == wire::kMessage) {
        const auto id = static_cast<uint16_t>(payload[0] | payload[1] << 8);
        const char* text = msgfind(table_, id);
        format_console_message(id, text, value_);
        if (keepRows_) {
            RowField& field = row_.fields.back();
            field.value = TypedValue::FromPayload(type, payload);
            field.known = text != nullptr;
            if (field.known) field.chars = text;
        }
    } else {
        format_console_value(type, payload, table_, value_, formats_);
        if (keepRows_) row_.fields.back().value = TypedValue::FromPayload(type, payload);
    }
    Append(value_);
}

void ConsoleRowSink::StringCharacters(const uint8_t* chars, size_t count, bool) {
    if (stopped_) return;
    const std::string_view text(reinterpret_cast<const char*>(chars), count);
    if (keepRows_) row_.fields.back().chars.append(text);
    Append(text);
}

void ConsoleRowSink::EmptyString(uint8_t header, int32_t) {
    if (stopped_) return;
    // It continues a row or adds nothing: an empty string starts no row of its own.
    if (wire::placement_of(header) == wire::kContinue && MessageRowOpen() && keepRows_)
        AddField(wire::kString);
}

void ConsoleRowSink::PlainCharacters(const uint8_t* chars, size_t count) {
    if (stopped_) return;
    if (open_ && row_.kind == ConsoleRow::Kind::kText) {
        Append(std::string_view(reinterpret_cast<const char*>(chars), count));
        return;
    }
    if (!Begin(ConsoleRow::Kind::kText, tick_(), 0)) return;
    Append(std::string_view(reinterpret_cast<const char*>(chars), count));
}

void ConsoleRowSink::ReservedHeader(uint8_t header) {
    if (stopped_) return;
    if (!open_ && !Begin(ConsoleRow::Kind::kText, tick_(), 0)) return;
    const char byte = static_cast<char>(header);
    Append(std::string_view(&byte, 1));
}
