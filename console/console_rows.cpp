// SPDX-License-Identifier: MIT
#include "console/console_rows.h"

#include <cstring>

#include "core/msglist.h"
#include "core/wire.h"

void ConsoleRowSink::SetObserver(RowObserver observer) {
    observer_ = std::move(observer);
    keepRows_ = !streams_ || observer_ != nullptr;
    keepFields_ = formsKeepFields_ || observer_ != nullptr;
    countFields_ = keepFields_ || eachField_;
}

ConsoleRow row_times_at(const LineClock& clock, int32_t utcOffsetSeconds, uint32_t tick) {
    ConsoleRow row;
    row.time = clock.RelativeAt(tick);
    row.wallKnown = clock.WallKnown();
    row.wall = row.wallKnown ? clock.WallAt(tick) : 0;
    row.utcOffsetSeconds = utcOffsetSeconds;
    return row;
}

ConsoleRow ConsoleRowSink::TimesAt(uint32_t tick) const {
    return row_times_at(clock_, utcOffset_, tick);
}

void ConsoleRowSink::StopAfterRows(uint64_t rows) {
    stopAfter_ = rows;
    if (rowsComplete_ >= stopAfter_) stopped_ = true;
}

bool ConsoleRowSink::Begin(ConsoleRow::Kind kind, uint32_t tick, int32_t level, uint8_t placement) {
    EndRow();
    if (stopped_) return false;
    row_.kind = kind;
    row_.placement = placement;
    row_.continued = false;
    row_.time = clock_.RelativeAt(tick);
    row_.delta = kind == ConsoleRow::Kind::kMessage ? clock_.Delta() : 0;
    row_.wallKnown = clock_.WallKnown();
    row_.wall = row_.wallKnown ? clock_.WallAt(tick) : 0;
    row_.utcOffsetSeconds = utcOffset_;
    row_.level = level < 0 ? 0 : level;
    ClearFields();
    row_.text.clear();
    open_ = true;
    RowStarted(row_);
    return true;
}

void ConsoleRowSink::Cut(bool stringOpen) {
    stringOpen = stringOpen && fieldCount_ > 0;
    cutting_ = true;
    EndRow();
    cutting_ = false;
    if (stopped_) return;
    // Kind, time, wall-clock time and level stay the row's.
    ClearFields();
    row_.text.clear();
    row_.continued = true;
    row_.placement = 0;  // the row it goes on from opened or closed a level, not this one
    open_ = true;
    RowStarted(row_);
    if (stringOpen) AddField(wire::kString);
}

void ConsoleRowSink::ClearFields() {
    fieldCount_ = 0;
    for (RowField& field : row_.fields)
        spare_.push_back(std::move(field.chars));
    row_.fields.clear();
}

void ConsoleRowSink::EndRow() {
    if (!open_ || stopped_) return;
    AppendPendingCr();
    open_ = false;
    RowEnded(row_);
    if (observer_ && !observer_(row_)) stopped_ = true;
    if (!cutting_ && ++rowsComplete_ >= stopAfter_) stopped_ = true;
}

void ConsoleRowSink::AppendPendingCr() {
    if (!pendingCr_) return;
    pendingCr_ = false;
    Append('\r');
}

void ConsoleRowSink::AddField(uint8_t type) {
    ++fieldCount_;
    if (keepFields_) {
        RowField& field = row_.fields.emplace_back();
        field.value.type = type;
        if (!spare_.empty()) {
            field.chars.swap(spare_.back());
            field.chars.clear();
            spare_.pop_back();
        }
    }
    if (eachField_) FieldBegun(type);
}

void ConsoleRowSink::FieldStart(uint8_t header, int32_t level) {
    if (stopped_) return;
    if (wire::placement_of(header) == wire::kContinue && MessageRowOpen()) {
        Append(' ');
    } else {
        const uint32_t now = tick_();
        clock_.Start(now);
        if (!Begin(ConsoleRow::Kind::kMessage, now, level, wire::placement_of(header))) return;
    }
    if (countFields_) AddField(wire::type_of(header));
}

void ConsoleRowSink::ValueOutput(uint8_t header, const uint8_t* payload) {
    if (stopped_) return;
    const uint8_t type = wire::type_of(header);
    if (countFields_) {
        // Made in place: a copy of a value just written byte by byte would wait for its bytes
        // to reach memory before it could be read.
        value_ = TypedValue();
        value_.type = type;
        std::memcpy(value_.raw, payload, static_cast<size_t>(wire::payload_size(type)));
    }
    // Straight into the text it belongs to: the row's when it is kept (and copied to the
    // streamed text), else the streamed text alone.
    std::string& target = keepRows_ ? row_.text : out_;
    const size_t at = target.size();
    if (type == wire::kMessage) {
        const auto id = static_cast<uint16_t>(payload[0] | payload[1] << 8);
        const char* text = msgfind(table_, id);
        format_console_message(id, text, target);
        if (countFields_) {
            // The text, measured once.
            const std::string_view known =
                text != nullptr ? std::string_view(target).substr(at) : std::string_view();
            if (keepFields_) {
                RowField& field = row_.fields.back();
                field.value = value_;
                field.known = text != nullptr;
                field.chars.assign(known);
            }
            if (eachField_) FieldValue(value_, known, text != nullptr);
        }
    } else {
        format_console_value(type, payload, table_, target, formats_);
        if (keepFields_) row_.fields.back().value = value_;
        if (eachField_) FieldValue(value_, {}, false);
    }
    if (keepRows_ && streams_) out_.append(row_.text, at);
    CutWhenFull(false);
}

void ConsoleRowSink::StringCharacters(const uint8_t* chars, size_t count, bool complete) {
    if (stopped_) return;
    const std::string_view text(reinterpret_cast<const char*>(chars), count);
    if (keepFields_) row_.fields.back().chars.append(text);
    // Characters after the row ended (the line fell quiet in the middle of a string) are no
    // field of a row at hand.
    if (eachField_ && open_) FieldCharacters(text);
    Append(text);
    CutWhenFull(!complete);
}

void ConsoleRowSink::EmptyString(uint8_t header, int32_t) {
    if (stopped_) return;
    // It continues a row or adds nothing: an empty string starts no row of its own.
    if (wire::placement_of(header) == wire::kContinue && MessageRowOpen() && countFields_)
        AddField(wire::kString);
}

void ConsoleRowSink::PlainCharacters(const uint8_t* chars, size_t count) {
    const char* at = reinterpret_cast<const char*>(chars);
    const char* const end = at + count;
    while (at < end && !stopped_) {
        if (!(open_ && row_.kind == ConsoleRow::Kind::kText) &&
            !Begin(ConsoleRow::Kind::kText, tick_(), 0))
            return;
        const auto* lf = static_cast<const char*>(std::memchr(at, '\n', end - at));
        // A CR right before the line feed is the line end's; a CR at the end of the bytes
        // waits to see which it is.
        if (lf == at) {
            pendingCr_ = false;
        } else {
            AppendPendingCr();
        }
        size_t length = static_cast<size_t>((lf != nullptr ? lf : end) - at);
        const bool crLast = length > 0 && at[length - 1] == '\r';
        if (crLast) --length;
        Append(std::string_view(at, length));
        if (lf == nullptr) {
            pendingCr_ = crLast;
            CutWhenFull(false);
            return;
        }
        EndRow();
        at = lf + 1;
    }
}

void ConsoleRowSink::ReservedHeader(uint8_t header) {
    if (stopped_) return;
    if (!open_ && !Begin(ConsoleRow::Kind::kText, tick_(), 0)) return;
    AppendPendingCr();
    Append(static_cast<char>(header));
    CutWhenFull(false);
}
