// SPDX-License-Identifier: MIT
// The desktop viewer's rows over the decoder: which of its outputs begins a row and which extends
// the last one. A field placed as a new row (or opening or closing a level) begins a field row at
// its level; a continuation extends the last row after a space when that is a field row, begins
// a row of its own after a text row or a note row, and begins the placeholder row "[?]" when there
// is no row yet; plain characters begin a text row unless one is open, and each printed line is
// a text row of its own: a line feed ends it, and the line end (LF, or CR LF) is no text of it,
// while a lone CR is; a string's characters go to the row its field began or extended, and are
// dropped when that row was cleared. The viewer's pump fills its rows by these rules, and
// a capture's checkpoints count rows by them, so that both agree on every row's number.
//
// RowState is all of it that a checkpoint keeps: decoding goes on from a copy exactly as it
// would have gone on from the original.
//
// Plain functions over caller-owned state; one thread at a time per state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/decoder.h"
#include "core/wire.h"

enum class RowBegin : uint8_t {
    kField,        // a field row at a nesting level; its first field follows
    kText,         // a text row; plain characters follow
    kPlaceholder,  // "[?]", begun by a continuation with no row before it
    kNote,         // a row of the viewer's own between the bytes (a link event)
};

// Where the rows go. Calls arrive in stream order.
class RowOutput {
  public:
    virtual ~RowOutput() = default;
    // A row begins; first: it is the first row since the state was cleared.
    virtual void BeginRow(RowBegin kind, int32_t level, bool first) = 0;
    // A continuation field extends the last row: a space, then its value or its characters.
    virtual void ContinueRow(uint8_t header) = 0;
    // A value field is complete; rowStart: it is the field that began the row.
    virtual void Value(uint8_t header, const uint8_t* payload, bool rowStart) = 0;
    // Characters of the string field of the last row, one run per decode call (complete at its
    // zero byte; the run may then be empty).
    virtual void StringCharacters(const uint8_t* chars, size_t count, bool complete) = 0;
    // Plain characters for the open text row, without line feeds (never an empty run).
    virtual void PlainCharacters(const uint8_t* chars, size_t count) = 0;
    // A line feed ends the text row. dropTrailingCr: it came first in its run, so a CR that ends
    // the row (from the run before) belongs to the line end and is no text.
    virtual void TextLineEnds(bool dropTrailingCr) = 0;
};

struct RowState {
    Decoder decoder{kViewerRules};
    bool rowsExist = false;        // a row has begun since the last clear
    bool textRowOpen = false;      // the last row is a text row still collecting characters
    bool stringHasRow = false;     // the string field in progress has a row to extend
    bool fieldStartedRow = false;  // the field begun last began a row of its own
    bool fieldRowLast = true;  // the last row (if any) is a field row: a continuation extends it

    bool operator==(const RowState& other) const;
};

// Runs the decoder over bytes[0, count), telling out of every row and its growth.
void decode_rows(RowState& state, const uint8_t* bytes, size_t count, RowOutput& out);
// The same for an output of a final class, whose calls are then made without a virtual call.
template <typename Output>
void decode_rows_to(RowState& state, const uint8_t* bytes, size_t count, Output& out);

// A row of the viewer's own (a link event): bytes are missing there, so a field in progress
// ends unfinished and the next plain characters begin a row of their own.
void begin_note_row(RowState& state, RowOutput& out);

// The rules' part of clearing the trace: the nesting level and its pending change go to 0, no
// text row is open and the rest of a string in progress is dropped; a value field in progress
// goes on and completes into a new row (a continuation then into the placeholder).
void clear_rows(RowState& state);

// The rules as a sink of the decoder; decode_rows_to's body.
template <typename Output>
class RowRuleSink final : public DecodeSink {
  public:
    RowRuleSink(RowState& state, Output& out) : s_(state), out_(out) {}

    void FieldStart(uint8_t header, int32_t level) override {
        const bool string = wire::type_of(header) == wire::kString;
        if (string) s_.stringHasRow = true;
        if (wire::placement_of(header) == wire::kContinue && s_.fieldRowLast) {
            if (!s_.rowsExist) Begin(RowBegin::kPlaceholder, 0);
            s_.fieldStartedRow = false;
            out_.ContinueRow(header);
            return;
        }
        s_.textRowOpen = false;
        Begin(RowBegin::kField, level);
        s_.fieldStartedRow = true;
        s_.fieldRowLast = true;
    }

    void ValueOutput(uint8_t header, const uint8_t* payload) override {
        out_.Value(header, payload, s_.fieldStartedRow);
    }

    void StringCharacters(const uint8_t* chars, size_t count, bool complete) override {
        const bool hasRow = s_.stringHasRow && s_.rowsExist;
        if (complete) s_.stringHasRow = false;
        if (hasRow) out_.StringCharacters(chars, count, complete);
    }

    void PlainCharacters(const uint8_t* chars, size_t count) override {
        const uint8_t* at = chars;
        const uint8_t* const end = chars + count;
        while (at < end) {
            const auto* lf =
                static_cast<const uint8_t*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            size_t length = static_cast<size_t>((lf != nullptr ? lf : end) - at);
            if (lf != nullptr && length > 0 && at[length - 1] == '\r') --length;
            if (!s_.textRowOpen) {
                Begin(RowBegin::kText, 0);
                s_.textRowOpen = true;
                s_.fieldRowLast = false;
            }
            if (length > 0) out_.PlainCharacters(at, length);
            if (lf == nullptr) break;
            out_.TextLineEnds(lf == at);
            s_.textRowOpen = false;
            at = lf + 1;
        }
    }

    void Begin(RowBegin kind, int32_t level) {
        const bool first = !s_.rowsExist;
        s_.rowsExist = true;
        out_.BeginRow(kind, level, first);
    }

  private:
    RowState& s_;
    Output& out_;
};

template <typename Output>
void decode_rows_to(RowState& state, const uint8_t* bytes, size_t count, Output& out) {
    RowRuleSink<Output> sink(state, out);
    state.decoder.Decode(bytes, count, sink);
}
