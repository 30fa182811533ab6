// SPDX-License-Identifier: MIT
#include "core/row_rules.h"

#include <cstring>

#include "core/wire.h"

namespace {

class RuleSink final : public DecodeSink {
  public:
    RuleSink(RowState& state, RowOutput& out) : s_(state), out_(out) {}

    void FieldStart(uint8_t header, int32_t level) override {
        const bool string = wire::type_of(header) == wire::kString;
        if (string) s_.stringHasRow = true;
        if (wire::placement_of(header) == wire::kContinue && !s_.textRowOpen) {
            if (!s_.rowsExist) Begin(RowBegin::kPlaceholder, 0);
            s_.fieldStartedRow = false;
            out_.ContinueRow(header);
            return;
        }
        s_.textRowOpen = false;
        Begin(RowBegin::kField, level);
        s_.fieldStartedRow = true;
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
        if (!s_.textRowOpen) {
            Begin(RowBegin::kText, 0);
            s_.textRowOpen = true;
        }
        out_.PlainCharacters(chars, count);
    }

    void Begin(RowBegin kind, int32_t level) {
        const bool first = !s_.rowsExist;
        s_.rowsExist = true;
        out_.BeginRow(kind, level, first);
    }

  private:
    RowState& s_;
    RowOutput& out_;
};

}  // namespace

bool RowState::operator==(const RowState& other) const {
    const Decoder& a = decoder;
    const Decoder& b = other.decoder;
    return a.decodeState == b.decodeState && a.fieldHeader == b.fieldHeader &&
           a.fieldSize == b.fieldSize && a.fieldCount == b.fieldCount &&
           std::memcmp(a.fieldValue, b.fieldValue, sizeof a.fieldValue) == 0 &&
           a.nestLevel == b.nestLevel && a.nestChange == b.nestChange &&
           rowsExist == other.rowsExist && textRowOpen == other.textRowOpen &&
           stringHasRow == other.stringHasRow && fieldStartedRow == other.fieldStartedRow;
}

void decode_rows(RowState& state, const uint8_t* bytes, size_t count, RowOutput& out) {
    RuleSink sink(state, out);
    state.decoder.Decode(bytes, count, sink);
}

void begin_note_row(RowState& state, RowOutput& out) {
    state.decoder.decodeState = DecodeState::kText;
    state.decoder.fieldCount = 0;
    state.decoder.nestChange = 0;  // its field never ends
    state.stringHasRow = false;
    state.textRowOpen = false;
    RuleSink(state, out).Begin(RowBegin::kNote, 0);
}

void clear_rows(RowState& state) {
    state.decoder.nestLevel = 0;
    state.decoder.nestChange = 0;
    state.rowsExist = false;
    state.textRowOpen = false;
    state.stringHasRow = false;
}
