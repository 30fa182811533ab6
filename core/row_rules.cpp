// SPDX-License-Identifier: MIT
#include "core/row_rules.h"

#include <cstring>

// Compares, advances, interrupts and clears the row state, which RowRuleSink updates as the
// decoder calls it. begin_note_row goes through the sink's Begin, so that a note counts as a row
// and can be the first; clear_rows changes the state alone and tells no output.
bool RowState::operator==(const RowState& other) const {
    const Decoder& a = decoder;
    const Decoder& b = other.decoder;
    return a.decodeState == b.decodeState && a.fieldHeader == b.fieldHeader &&
           a.fieldSize == b.fieldSize && a.fieldCount == b.fieldCount &&
           std::memcmp(a.fieldValue, b.fieldValue, sizeof a.fieldValue) == 0 &&
           a.nestLevel == b.nestLevel && a.nestChange == b.nestChange &&
           rowsExist == other.rowsExist && textRowOpen == other.textRowOpen &&
           stringHasRow == other.stringHasRow && fieldStartedRow == other.fieldStartedRow &&
           fieldRowLast == other.fieldRowLast;
}

void decode_rows(RowState& state, const uint8_t* bytes, size_t count, RowOutput& out) {
    decode_rows_to(state, bytes, count, out);
}

void begin_note_row(RowState& state, RowOutput& out) {
    state.decoder.decodeState = DecodeState::kText;
    state.decoder.fieldCount = 0;
    state.decoder.nestChange = 0;  // its field never ends
    state.stringHasRow = false;
    state.textRowOpen = false;
    // A continuation after the note then begins a field row of its own instead of extending the
    // note.
    state.fieldRowLast = false;
    RowRuleSink<RowOutput>(state, out).Begin(RowBegin::kNote, 0);
}

void clear_rows(RowState& state) {
    state.decoder.nestLevel = 0;
    state.decoder.nestChange = 0;
    state.rowsExist = false;
    state.textRowOpen = false;
    // Together with rowsExist being false, this leads a following continuation to the placeholder
    // row.
    state.fieldRowLast = true;
    state.stringHasRow = false;
}
