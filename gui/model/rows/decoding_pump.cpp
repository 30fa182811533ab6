// SPDX-License-Identifier: MIT
#include "gui/model/rows/decoding_pump.h"

#include <algorithm>
#include <utility>

#include "config/config_store.h"
#include "gui/model/filters/row_filter.h"
#include "gui/model/list/list_view.h"
#include "gui/model/list/row_listing.h"
#include "gui/model/rows/row_store.h"

// Drains received packets into the decoder and turns its callbacks into stored rows, list items
// and repaints. DecodePacket, AppendNoteRow and FinishBatch set inputs_ for the length of one
// call; meanwhile the row rules call the overrides, which let builder_ change the store first and
// then list or repaint the last row. A row that cannot be listed yet sets listWhenComplete_, and
// CompleteLastRow settles it after matching the row with the filters. Each batch has to end with
// FinishBatch, or its last row stays unmatched.
DecodingPump::DecodingPump(RowStore& rows, ListView& list) : rows_(rows), list_(list) {}

bool DecodingPump::Tick(const PumpInputs& inputs, const Dequeue& dequeue, bool paused,
                        size_t maxPackets, const std::function<bool()>& timeUp,
                        int32_t quietPeriods) {
    // The clock is read once per this many packets: a few microseconds of decoding.
    constexpr size_t kPacketsPerLook = 32;
    unsigned char buffer[64];
    bool data = false;
    for (size_t taken = 0; taken < maxPackets; ++taken) {
        // The first look comes at taken == 31, so a tick decodes up to 31 packets even when the
        // time is already up, and a backlog keeps shrinking. Leaving before dequeue means that no
        // packet is taken and then dropped.
        if (timeUp && taken % kPacketsPerLook == kPacketsPerLook - 1 && timeUp()) break;
        int32_t stamp = 0;
        const int length = dequeue(buffer, stamp);
        if (length <= 0) break;
        data = true;
        DecodePacket(inputs, buffer, static_cast<size_t>(length), stamp);
    }
    FinishBatch(inputs);
    if (paused) return false;
    // With quietPeriods 1 the countdown goes 5, 4, 3, 2, 1, 0 and the fifth idle tick refreshes;
    // with 3 it goes 5, 2, -1 and the second does. The maximum keeps a zero or negative argument
    // from stalling it. Ticks with data skip the subtraction, and paused ticks return earlier.
    if (!data && (idleCountdown -= std::max(quietPeriods, 1)) > 0) return false;
    idleCountdown = kIdleTicksPerRefresh;
    return true;
}

void DecodingPump::Begin(const PumpInputs& inputs, int32_t stamp) {
    // Points at the caller's object, so whoever calls Begin must set it back to null before
    // returning.
    inputs_ = &inputs;
    const ConfigRecord& config = inputs.config;
    builder_.Use(inputs.table,
                 {config.fmtSigned, config.fmtUnsigned, config.fmtReal32, config.fmtReal64}, stamp);
    // The rows may have been cleared or loaded by the store's owner since.
    state.rowsExist = rows_.RowCount() > 0;
}

void DecodingPump::DecodePacket(const PumpInputs& inputs, const unsigned char* bytes, size_t count,
                                int32_t stamp) {
    Begin(inputs, stamp);
    decode_rows(state, bytes, count, *this);
    inputs_ = nullptr;
}

void DecodingPump::AppendNoteRow(const PumpInputs& inputs, std::string_view text, int32_t stamp) {
    Begin(inputs, stamp);
    // The note text must be set first: begin_note_row leads to BeginRow, where the builder reads
    // it.
    builder_.SetNote(text);
    begin_note_row(state, *this);
    inputs_ = nullptr;
}

void DecodingPump::FinishBatch(const PumpInputs& inputs) {
    inputs_ = &inputs;
    CompleteLastRow();
    inputs_ = nullptr;
}

void DecodingPump::Clear() {
    clear_rows(state);
    listWhenComplete_ = false;
}

void DecodingPump::BeginRow(RowBegin kind, int32_t level, bool first) {
    // Must run before the builder appends, because CompleteLastRow works on whichever row is last.
    if (kind != RowBegin::kPlaceholder) CompleteLastRow();
    builder_.BeginRow(kind, level, first);
    const int32_t row = rows_.RowCount() - 1;
    switch (kind) {
        case RowBegin::kField:  // listed once its first text is in
            break;
        case RowBegin::kPlaceholder:
            list_.SetItemCount(rows_.RowCount());
            break;
        case RowBegin::kText:
            // The exclusive option never lists text rows; the quick filter lists those it matches.
            if (ListsAtOnce())
                List(row);
            else if (!inputs_->config.fltExclusive)
                listWhenComplete_ = true;
            break;
        case RowBegin::kNote:
            // RowChanged lists the note or sets listWhenComplete_, which CompleteLastRow then
            // consumes, so the order matters.
            RowChanged(row);
            // Nothing can extend it: it is complete at once.
            CompleteLastRow();
            break;
    }
}

void DecodingPump::ContinueRow(uint8_t header) {
    builder_.ContinueRow(header);
}

void DecodingPump::Value(uint8_t header, const uint8_t* payload, bool rowStart) {
    builder_.Value(header, payload, rowStart);
    RowChanged(rows_.RowCount() - 1);
}

void DecodingPump::StringCharacters(const uint8_t* chars, size_t count, bool complete) {
    builder_.StringCharacters(chars, count, complete);
    RowChanged(rows_.RowCount() - 1);
}

void DecodingPump::PlainCharacters(const uint8_t* chars, size_t count) {
    builder_.PlainCharacters(chars, count);
    // Repaints only. BeginRow has already decided how the text row is listed, and RowChanged would
    // set listWhenComplete_ for text rows that the exclusive option keeps out.
    RepaintLastRow();
}

void DecodingPump::TextLineEnds(bool dropTrailingCr) {
    // The CR of a CR LF may have come in a packet before.
    if (dropTrailingCr && builder_.DropTrailingCr()) RepaintLastRow();
}

void DecodingPump::RepaintLastRow() {
    const int32_t row = rows_.RowCount() - 1;
    // When the last row is not listed, the last item shows an earlier row that has not changed.
    if (rows_.ListedCount() > 0 && rows_.visibleRows.back() == row)
        list_.RepaintItem(rows_.ListedCount() - 1);
}

bool DecodingPump::Listed(int32_t row) const {
    // The callers pass the last row of the store, so looking at the last listed row is enough.
    return rows_.ListedCount() > 0 && rows_.visibleRows.back() >= row;
}

void DecodingPump::RowChanged(int32_t row) {
    if (Listed(row)) {
        list_.RepaintItem(rows_.ListedCount() - 1);
        return;
    }
    if (!ListsAtOnce()) {
        listWhenComplete_ = true;
        return;
    }
    List(row);
}

bool DecodingPump::ListsAtOnce() const {
    const bool exclusive = inputs_->config.fltExclusive;
    return inputs_->listing != nullptr ? inputs_->listing->ListsAtOnce(exclusive) : !exclusive;
}

void DecodingPump::CompleteLastRow() {
    // Taken and reset before any return, so the request cannot carry over to a later row.
    const bool list = std::exchange(listWhenComplete_, false);
    const int32_t row = rows_.RowCount() - 1;
    if (row < 0) return;
    // A named local, because filters may refer to it until the end of the function.
    const ConfiguredFilters configured(inputs_->config.filters);
    const RowClassifier& filters = inputs_->filters != nullptr ? *inputs_->filters : configured;
    // Matched before the early return, so that rows already listed get their answer too.
    const uint8_t matched = MatchedFilter(rows_, filters, row);
    if (!list || Listed(row)) return;
    const bool exclusive = inputs_->config.fltExclusive;
    if (inputs_->listing != nullptr ? inputs_->listing->ListsNewRow(rows_, row, matched, exclusive)
                                    : RowIsListed(exclusive, matched))
        List(row);
}

void DecodingPump::List(int32_t row) {
    rows_.ListRow(row);
    list_.SetItemCount(rows_.ListedCount());
    // The count is raised first, so that the index is within the list: the fourth listed row gives
    // count 4 and item 3.
    if (inputs_->autoScroll) list_.MakeVisible(rows_.ListedCount() - 1);
}
