// SPDX-License-Identifier: MIT
#include "gui/model/rows/slice_decoder.h"

#include <memory>

#include "capture/definitions.h"
#include "capture/replay.h"
#include "core/msglist.h"
#include "core/row_rules.h"
#include "gui/model/rows/row_builder.h"
#include "gui/model/rows/row_store.h"

namespace {

// Passes the slice's rows on to the builder and nothing after them.
class SliceOutput final : public RowOutput {
  public:
    // The gate that ends a slice: it counts row starts, while decode_rows and begin_note_row go on
    // calling it without knowing where the slice stops.
    SliceOutput(RowBuilder& builder, uint64_t rows) : builder_(builder), rows_(rows) {}

    bool Done() const { return done_; }

    void BeginRow(RowBegin kind, int32_t level, bool first) override {
        // The end of the last row shows only when another row begins, so the BeginRow after rows_
        // of them sets done_ and is not passed on. With rows_ at 3, the fourth call shuts the gate
        // and the remaining calls for the same packet are dropped too.
        if (done_ || begun_ == rows_) {
            done_ = true;
            return;
        }
        ++begun_;
        builder_.BeginRow(kind, level, first);
    }
    void ContinueRow(uint8_t header) override {
        if (!done_) builder_.ContinueRow(header);
    }
    void Value(uint8_t header, const uint8_t* payload, bool rowStart) override {
        if (!done_) builder_.Value(header, payload, rowStart);
    }
    void StringCharacters(const uint8_t* chars, size_t count, bool complete) override {
        if (!done_) builder_.StringCharacters(chars, count, complete);
    }
    void PlainCharacters(const uint8_t* chars, size_t count) override {
        if (!done_) builder_.PlainCharacters(chars, count);
    }
    void TextLineEnds(bool dropTrailingCr) override {
        if (!done_) builder_.TextLineEnds(dropTrailingCr);
    }

  private:
    RowBuilder& builder_;
    const uint64_t rows_;
    uint64_t begun_ = 0;
    bool done_ = false;
};

}  // namespace

bool DecodeSlice(const capture::CaptureBytes& file, const capture::CaptureIndex::Slice& slice,
                 const SliceInputs& inputs, RowStore& rows, std::string& reason) {
    rows.Clear();
    MessageTable own;
    // With offset 0 nothing is read and own starts empty. It also stays empty when the record
    // there cannot be read or is of another type, and decoding goes on without an error.
    if (slice.start.definitions != 0) {
        // The definitions in force where the slice begins.
        capture::Record record;
        std::unique_ptr<capture::CaptureReader> at = file.ReaderAt(slice.start.definitions);
        if (at->Next(record) == capture::CaptureReader::Result::kRecord &&
            record.type == capture::RecordType::kDefinitions)
            capture::read_definitions(own, record.definitions.files);
    }
    capture::Replay replay(file.ReaderAt(slice.begin), &own);
    // The era of each packet, when eras are given.
    size_t era = 0;
    uint64_t packet = inputs.firstPacket;
    // Asked again for each item, because era may have moved on. Eras take the place of
    // inputs.table altogether, and a null table in either falls back to own.
    const auto tableOf = [&]() -> const MessageTable& {
        if (inputs.eras == nullptr) return inputs.table != nullptr ? *inputs.table : own;
        const DecodeEra& in = (*inputs.eras)[era];
        return in.table != nullptr ? *in.table : own;
    };
    const auto formatsOf = [&]() -> const ViewerFormats& {
        return inputs.eras == nullptr ? inputs.formats : (*inputs.eras)[era].formats;
    };

    RowBuilder builder(rows);
    builder.timeBase = static_cast<int32_t>(slice.start.baseStamp);
    // A copy, since slice is const and the state is carried on from item to item.
    RowState state = slice.start.state;
    SliceOutput out(builder, slice.rows);
    capture::ReplayItem item;
    capture::Replay::Result result = capture::Replay::Result::kItem;
    // Done is tested before Next, so nothing is read once the gate is shut: result then stays
    // kItem, and damage further on in the file cannot fail this slice.
    while (!out.Done() && (result = replay.Next(item)) == capture::Replay::Result::kItem) {
        const auto stamp = static_cast<int32_t>(item.stamp);
        if (item.type == capture::RecordType::kPacket) {
            // A loop, since several eras may have begun by this packet and the last of them
            // counts. With eras from 0, 100 and 100, packet 100 moves era from 0 straight to 2.
            // The list must be in order of fromPacket.
            if (inputs.eras != nullptr)
                while (era + 1 < inputs.eras->size() &&
                       (*inputs.eras)[era + 1].fromPacket <= packet)
                    ++era;
            // Counted after the era is chosen, so that the comparison above sees this packet's own
            // number, from 0.
            ++packet;
            builder.Use(tableOf(), formatsOf(), stamp);
            decode_rows(state, reinterpret_cast<const uint8_t*>(item.bytes.data()),
                        item.bytes.size(), out);
        } else if (item.type == capture::RecordType::kNote) {
            builder.Use(tableOf(), formatsOf(), stamp);
            // The note's text has to be with the builder before begin_note_row starts the row
            // through out.
            builder.SetNote(item.bytes);
            begin_note_row(state, out);
        }
    }
    if (result == capture::Replay::Result::kError &&
        rows.RowCount() < static_cast<int32_t>(slice.rows)) {
        reason = replay.Error();
        return false;
    }
    return true;
}
