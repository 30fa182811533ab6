// SPDX-License-Identifier: MIT
// The viewer's decoding pump: turns received packets into trace rows.
//
// Each timer tick drains the reception queue and runs the decoder over every packet with the
// packet's stamp. Fields become rows of the row store (at their nesting level, the message text
// and its values, in the configured formats at the moment each field
// completes); plain characters gather in text rows of their own, one per printed line: a line
// feed ends its text row, and the line end (LF, or CR LF) is no text of it, while a lone CR
// is. A field placed "continue" after a text row or a link event starts a row of its own. A
// row is complete when the next row starts or the batch of packets ends (a later batch may
// extend it and complete it again); then, and only then, it is matched with the filters, its
// answer kept in the row store. A row is listed as soon as it has text, or, with the exclusive
// option on, when it is complete and a filter matches it; a row already listed is repainted
// when it grows. A row's time is its packet's stamp minus timeBase, the stamp of the packet
// that created row 0. A row that begins with a message number also keeps that number and its
// arguments as received (type and raw payload) in the store's rowValues.
//
// The pump fills a row store and tells a list, both the window's and alive as long as the pump.
// What it reads while it decodes (the message table, the configuration, the auto-scroll flag)
// comes with each call as PumpInputs and is not kept beyond it, so a reloaded table or changed
// settings apply to the fields decoded afterwards.
//
// GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/row_rules.h"
#include "gui/model/rows/row_builder.h"

struct ConfigRecord;
struct RowStore;
class ListView;
class MessageTable;
class RowClassifier;
class RowListing;

// Ticks without data between two time-line refreshes.
inline constexpr int32_t kIdleTicksPerRefresh = 5;

// What one call of the pump reads: the message table for message numbers, the configuration's
// number formats and exclusive option, whether each newly listed item is made visible, the
// filters that match each completed row (without: the configuration's, as they stand), and the
// quick filter and folds that decide with the exclusive option which rows are listed
// (row_listing.h; without: the exclusive option alone).
struct PumpInputs {
    const MessageTable& table;
    const ConfigRecord& config;
    bool autoScroll;
    const RowClassifier* filters = nullptr;
    RowListing* listing = nullptr;
};

// The rows themselves are built by the row rules (core/row_rules.h) and a RowBuilder; the pump adds
// the listing and the matching.
class DecodingPump final : private RowOutput {
  public:
    // Takes the oldest queued packet: copies its bytes into buffer (room for 64), stores its
    // stamp and returns its length; 0 when the queue is empty.
    using Dequeue = std::function<int(unsigned char* buffer, int32_t& stamp)>;

    DecodingPump(RowStore& rows, ListView& list);

    // One timer tick: takes packets with dequeue until the queue is empty, until it has taken
    // maxPackets, or until timeUp (asked every few packets, when given) says the tick's time
    // is over, and decodes each. The window passes the number queued when the tick begins and
    // a budget of a few milliseconds, so that a target sending faster than the viewer decodes
    // cannot keep the GUI thread in one tick; what is left waits for the next tick.
    // Returns true when the time-line is to be brought up to date now: after every tick that
    // brought data, and once five tick periods have passed without (quietPeriods: how many
    // periods this tick stands for, when ticks come less often while nothing arrives); never
    // while paused (the queue is still drained).
    bool Tick(const PumpInputs& inputs, const Dequeue& dequeue, bool paused,
              size_t maxPackets = SIZE_MAX, const std::function<bool()>& timeUp = {},
              int32_t quietPeriods = 1);

    // Decodes the bytes of one packet received at stamp (milliseconds of the reception clock).
    void DecodePacket(const PumpInputs& inputs, const unsigned char* bytes, size_t count,
                      int32_t stamp);

    // A row of its own holding text, at the time of stamp: what the link reports between the
    // bytes ("Port /dev/ttyUSB0 lost"), marked as a link event in the store (row_store.h), so
    // that it matches no filter: listed at once, but not with the exclusive option. Bytes are
    // missing at that point of the stream, so a field in progress ends there unfinished, and
    // the next plain characters start a row of their own.
    void AppendNoteRow(const PumpInputs& inputs, std::string_view text, int32_t stamp);

    // Ends a batch of packets: the last row is complete, so it is matched (unless it has been
    // since it last grew) and, with the exclusive option on, listed when a filter matches it.
    // Tick ends its batch itself; a caller of DecodePacket calls this after its last packet.
    void FinishBatch(const PumpInputs& inputs);

    // The pump's part of clearing the trace, after the caller has emptied the row store: the
    // nesting level and its pending change go to 0 and no text row is open. A field in progress
    // goes on: a value field completes into a new row; the rest of a string whose row was
    // cleared is dropped up to its zero byte.
    void Clear();

    // The decoder state and the row rules' (state.textRowOpen: the last row is a text row still
    // collecting plain characters). A copy lets decoding go on from here elsewhere.
    RowState state;
    // The stamp of the packet that created row 0.
    int32_t TimeBase() const { return builder_.timeBase; }
    void SetTimeBase(int32_t stamp) { builder_.timeBase = stamp; }
    int32_t idleCountdown = kIdleTicksPerRefresh;

  private:
    void BeginRow(RowBegin kind, int32_t level, bool first) override;
    void ContinueRow(uint8_t header) override;
    void Value(uint8_t header, const uint8_t* payload, bool rowStart) override;
    void StringCharacters(const uint8_t* chars, size_t count, bool complete) override;
    void PlainCharacters(const uint8_t* chars, size_t count) override;
    void TextLineEnds(bool dropTrailingCr) override;
    void RepaintLastRow();

    // Before the rules run: what they take from the store and the inputs.
    void Begin(const PumpInputs& inputs, int32_t stamp);
    // Lists the row that has just grown, or repaints it when it is already listed; with the
    // exclusive option on, leaves the listing to CompleteLastRow.
    void RowChanged(int32_t row);
    // Matches the last row, when there is one that has grown since it was matched, and lists it
    // when RowChanged left that to it and a filter matches.
    void CompleteLastRow();
    void List(int32_t row);
    bool Listed(int32_t row) const;
    // Whether a row is listed as soon as it has text, rather than once complete.
    bool ListsAtOnce() const;

    RowStore& rows_;
    ListView& list_;
    RowBuilder builder_{rows_};

    const PumpInputs* inputs_ = nullptr;  // during DecodePacket only
    bool listWhenComplete_ = false;       // the last row is to be listed if a filter matches it
};
