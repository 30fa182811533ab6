// SPDX-License-Identifier: MIT
#include "gui/model/rows/row_builder.h"

#include "core/typed_value.h"
#include "core/wire.h"
#include "gui/model/rows/row_store.h"

// Writes decoded pieces into the last row of the store. BeginRow appends the row, and the other
// methods extend or trim it, dropping their input when LastRowHere says there is no row to change.
// Displayed text goes to the row itself, while message numbers and raw arguments go to rowValues
// alongside. The pump supplies table, formats and stamp before the row rules run.
void RowBuilder::Append(std::string_view text) {
    if (!LastRowHere()) return;
    rows_.AppendToLastRow(text);
}

bool RowBuilder::LastRowHere() const {
    // False for an empty store and when the last row lies before the first resident one: with 5
    // rows, row 4 can be changed if FirstResident() is 4, but not if it is 5.
    return rows_.RowCount() > rows_.FirstResident();
}

void RowBuilder::BeginRow(RowBegin kind, int32_t level, bool first) {
    // Set before the subtraction, so the first row gets time 0.
    if (first) timeBase = stamp_;
    // Stamps wrap after 24 days; the difference stays right across the wrap.
    const auto time =
        static_cast<int32_t>(static_cast<uint32_t>(stamp_) - static_cast<uint32_t>(timeBase));
    switch (kind) {
        case RowBegin::kField:
            rows_.AppendRow({}, time, level);
            break;
        case RowBegin::kPlaceholder:
            rows_.AppendRow(kPlaceholderRow, time);
            break;
        case RowBegin::kText:
            rows_.AppendTextRow({}, time);
            break;
        case RowBegin::kNote:
            rows_.MarkLinkEvent(rows_.AppendRow(note_, time));
            break;
    }
    // Closes the previous row's record for every kind of row; only a message number at the row
    // start opens a new one, in Value.
    rows_.rowValues.CloseRow();
}

bool RowBuilder::DropTrailingCr() {
    if (!LastRowHere()) return false;
    const std::string_view text = rows_.rowText.body(rows_.rowText.size() - 1);
    // The result tells the pump whether to repaint. Only one CR goes, so a second one before it
    // stays as text.
    if (text.empty() || text.back() != '\r') return false;
    rows_.TrimLastRow(1);
    return true;
}

void RowBuilder::TextLineEnds(bool dropTrailingCr) {
    if (dropTrailingCr) DropTrailingCr();
}

void RowBuilder::ContinueRow(uint8_t header) {
    if (!LastRowHere()) return;
    rows_.AppendToLastRow(" ");
    // A string's characters reach only the row text, so an empty value holds its place among the
    // arguments.
    if (wire::type_of(header) == wire::kString)
        rows_.rowValues.Append(TypedValue{wire::kString, {}});
}

void RowBuilder::Value(uint8_t header, const uint8_t* payload, bool rowStart) {
    if (!LastRowHere()) return;
    scratch_.clear();
    const uint8_t type = wire::type_of(header);
    format_viewer_value(type, payload, formats_, *table_, scratch_);
    rows_.AppendToLastRow(scratch_);
    // The row keeps its message number and its arguments as they came, for plots.
    if (!rowStart) {
        rows_.rowValues.Append(TypedValue::FromPayload(type, payload));
    } else if (type == wire::kMessage) {
        // The number arrives low byte first: 0x34, 0x12 gives 0x1234.
        rows_.rowValues.OpenRow(rows_.RowCount() - 1,
                                static_cast<uint16_t>(payload[0] | payload[1] << 8), scratch_);
    }
}

void RowBuilder::StringCharacters(const uint8_t* chars, size_t count, bool) {
    Append(std::string_view(reinterpret_cast<const char*>(chars), count));
}

void RowBuilder::PlainCharacters(const uint8_t* chars, size_t count) {
    Append(std::string_view(reinterpret_cast<const char*>(chars), count));
}
