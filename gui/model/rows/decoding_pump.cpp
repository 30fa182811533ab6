// SPDX-License-Identifier: MIT
#include "gui/model/rows/decoding_pump.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "config/config_store.h"
#include "core/typed_value.h"
#include "core/value_format.h"
#include "core/wire.h"
#include "gui/model/filters/row_filter.h"
#include "gui/model/list/list_view.h"
#include "gui/model/rows/row_store.h"

DecodingPump::DecodingPump(RowStore& rows, ListView& list) : rows_(rows), list_(list) {}

bool DecodingPump::Tick(const PumpInputs& inputs, const Dequeue& dequeue, bool paused,
                        size_t maxPackets, const std::function<bool()>& timeUp,
                        int32_t quietPeriods) {
    // The clock is read once per this many packets: a few microseconds of decoding.
    constexpr size_t kPacketsPerLook = 32;
    unsigned char buffer[64];
    bool data = false;
    for (size_t taken = 0; taken < maxPackets; ++taken) {
        if (timeUp && taken % kPacketsPerLook == kPacketsPerLook - 1 && timeUp()) break;
        int32_t stamp = 0;
        const int length = dequeue(buffer, stamp);
        if (length <= 0) break;
        data = true;
        DecodePacket(inputs, buffer, static_cast<size_t>(length), stamp);
    }
    FinishBatch(inputs);
    if (paused) return false;
    if (!data && (idleCountdown -= std::max(quietPeriods, 1)) > 0) return false;
    idleCountdown = kIdleTicksPerRefresh;
    return true;
}

void DecodingPump::DecodePacket(const PumpInputs& inputs, const unsigned char* bytes, size_t count,
                                int32_t stamp) {
    inputs_ = &inputs;
    stamp_ = stamp;
    decoder.Decode(bytes, count, *this);
    inputs_ = nullptr;
}

void DecodingPump::AppendNoteRow(const PumpInputs& inputs, std::string_view text, int32_t stamp) {
    decoder.decodeState = DecodeState::kText;
    decoder.fieldCount = 0;
    decoder.nestChange = 0;  // its field never ends
    stringHasRow_ = false;
    textRowOpen = false;
    fieldRowLast_ = false;
    inputs_ = &inputs;
    stamp_ = stamp;
    CompleteLastRow();
    const int32_t row = rows_.AppendRow(text, NewRowTime());
    rows_.rowValues.CloseRow();
    rows_.MarkLinkEvent(row);
    RowChanged(row);
    // Nothing can extend it: it is complete at once.
    CompleteLastRow();
    inputs_ = nullptr;
}

void DecodingPump::FinishBatch(const PumpInputs& inputs) {
    inputs_ = &inputs;
    CompleteLastRow();
    inputs_ = nullptr;
}

void DecodingPump::Clear() {
    decoder.nestLevel = 0;
    decoder.nestChange = 0;
    textRowOpen = false;
    fieldRowLast_ = true;
    stringHasRow_ = false;
    listWhenComplete_ = false;
}

int32_t DecodingPump::NewRowTime() {
    if (rows_.RowCount() == 0) timeBase = stamp_;
    // Stamps wrap after 24 days; the difference stays right across the wrap.
    return static_cast<int32_t>(static_cast<uint32_t>(stamp_) - static_cast<uint32_t>(timeBase));
}

void DecodingPump::FieldStart(uint8_t header, int32_t level) {
    const bool string = wire::type_of(header) == wire::kString;
    if (string) stringHasRow_ = true;
    if (wire::placement_of(header) == wire::kContinue && fieldRowLast_) {
        if (rows_.RowCount() == 0) {
            timeBase = stamp_;
            rows_.AppendRow(kPlaceholderRow, 0);
            rows_.rowValues.CloseRow();
            list_.SetItemCount(rows_.RowCount());
        }
        rows_.AppendToLastRow(" ");
        fieldStartedRow_ = false;
        if (string) rows_.rowValues.Append(TypedValue{wire::kString, {}});
        return;
    }
    textRowOpen = false;
    CompleteLastRow();
    rows_.AppendRow({}, NewRowTime(), level);
    rows_.rowValues.CloseRow();
    fieldStartedRow_ = true;
    fieldRowLast_ = true;
}

void DecodingPump::ValueOutput(uint8_t header, const uint8_t* payload) {
    const ConfigRecord& config = inputs_->config;
    const ViewerFormats formats{config.fmtSigned, config.fmtUnsigned, config.fmtReal32,
                                config.fmtReal64};
    value_.clear();
    const uint8_t type = wire::type_of(header);
    format_viewer_value(type, payload, formats, inputs_->table, value_);
    rows_.AppendToLastRow(value_);
    // The row keeps its message number and its arguments as they came, for plots.
    if (!fieldStartedRow_) {
        rows_.rowValues.Append(TypedValue::FromPayload(type, payload));
    } else if (type == wire::kMessage) {
        rows_.rowValues.OpenRow(rows_.RowCount() - 1,
                                static_cast<uint16_t>(payload[0] | payload[1] << 8));
    }
    RowChanged(rows_.RowCount() - 1);
}

void DecodingPump::StringCharacters(const uint8_t* chars, size_t count, bool complete) {
    const bool hasRow = stringHasRow_ && rows_.RowCount() > 0;
    if (complete) stringHasRow_ = false;
    if (!hasRow) return;
    rows_.AppendToLastRow(std::string_view(reinterpret_cast<const char*>(chars), count));
    RowChanged(rows_.RowCount() - 1);
}

void DecodingPump::PlainCharacters(const uint8_t* chars, size_t count) {
    // Each printed line is a row of its own: counting, finding and filtering lines depend on
    // it, and a line printed in one go may share a packet with the next. The line end (LF, or
    // CR LF) ends the row and is no text of it; a lone CR is.
    const char* at = reinterpret_cast<const char*>(chars);
    const char* const end = at + count;
    while (at < end) {
        const auto* lf = static_cast<const char*>(std::memchr(at, '\n', end - at));
        size_t length = static_cast<size_t>((lf != nullptr ? lf : end) - at);
        if (lf != nullptr && length > 0 && at[length - 1] == '\r') --length;
        AppendText(std::string_view(at, length));
        if (lf == nullptr) break;
        // The CR of a CR LF may have come in a packet before.
        if (lf == at) DropTrailingCr();
        textRowOpen = false;
        at = lf + 1;
    }
}

void DecodingPump::AppendText(std::string_view text) {
    if (!textRowOpen) {
        CompleteLastRow();
        const int32_t row = rows_.AppendRow({}, NewRowTime());
        rows_.rowValues.CloseRow();
        if (!inputs_->config.fltExclusive) List(row);
        textRowOpen = true;
        fieldRowLast_ = false;
    }
    if (text.empty()) return;
    rows_.AppendToLastRow(text);
    RepaintLastRow();
}

void DecodingPump::DropTrailingCr() {
    const std::string_view text = rows_.rowText.body(rows_.rowText.size() - 1);
    if (text.empty() || text.back() != '\r') return;
    rows_.TrimLastRow(1);
    RepaintLastRow();
}

void DecodingPump::RepaintLastRow() {
    const int32_t row = rows_.RowCount() - 1;
    if (rows_.ListedCount() > 0 && rows_.visibleRows.back() == row)
        list_.RepaintItem(rows_.ListedCount() - 1);
}

bool DecodingPump::Listed(int32_t row) const {
    return rows_.ListedCount() > 0 && rows_.visibleRows.back() >= row;
}

void DecodingPump::RowChanged(int32_t row) {
    if (Listed(row)) {
        list_.RepaintItem(rows_.ListedCount() - 1);
        return;
    }
    if (inputs_->config.fltExclusive) {
        listWhenComplete_ = true;
        return;
    }
    List(row);
}

void DecodingPump::CompleteLastRow() {
    const bool list = std::exchange(listWhenComplete_, false);
    const int32_t row = rows_.RowCount() - 1;
    if (row < 0) return;
    const ConfiguredFilters configured(inputs_->config.filters);
    const RowClassifier& filters = inputs_->filters != nullptr ? *inputs_->filters : configured;
    const uint8_t matched = MatchedFilter(rows_, filters, row);
    if (list && !Listed(row) && RowIsListed(inputs_->config.fltExclusive, matched)) List(row);
}

void DecodingPump::List(int32_t row) {
    rows_.ListRow(row);
    list_.SetItemCount(rows_.ListedCount());
    if (inputs_->autoScroll) list_.MakeVisible(rows_.ListedCount() - 1);
}
