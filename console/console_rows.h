// SPDX-License-Identifier: MIT
// The console viewer's lines as records, for its machine-readable output forms and for the
// checks that end it (a row count, a pattern). ConsoleRowSink follows the very rules by which
// ConsoleSink starts and continues lines (a field with placement "continue" after a field
// continues the row; any other field, or one after plain characters, starts a new row; plain
// characters after a field start a text row; a reserved header byte joins the row at hand),
// and hands each row on complete: when the next one starts, or when its owner calls EndRow
// (the line has fallen quiet, the trace ends). A field that arrives after its row was handed
// on starts a row of its own. A row that grows beyond kMaxRowBytes (a target that never ends
// its row, a stream without pauses) is handed on at that size and goes on as a new row marked
// continued, so that memory stays bounded whatever the stream; a string cut so goes on in a
// string field of the continued row.
//
// The message table is the caller's and must outlive the sink; message texts are copied into
// the row, so a table replaced between packets leaves rows already begun intact. The tick
// source gives milliseconds (tests inject a fixed one). One thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/console_sink.h"
#include "console/line_clock.h"
#include "core/decoder.h"
#include "core/typed_value.h"

class MessageTable;

// One field of a message row.
struct RowField {
    TypedValue value;    // value.type is the field's type; the payload for fixed-size types
    std::string chars;   // a string's characters; a message number's text when it has one
    bool known = false;  // a message number with a text in the table
};

struct ConsoleRow {
    enum class Kind : uint8_t { kMessage, kText };
    Kind kind = Kind::kMessage;
    uint32_t time = 0;  // ms since the line-time origin, the text form's time (0 before it)
    bool wallKnown = false;
    int64_t wall = 0;              // the row's wall-clock time, ms since 1970 UTC, when known
    int32_t level = 0;             // nesting level, 0 outermost (a negative level counts as 0)
    uint8_t placement = 0;         // wire::Placement of the field that started a message row
    std::vector<RowField> fields;  // a message row's fields in arrival order
    std::string text;  // the row as the text form shows it, after its time and level marks
    // The row goes on from the one handed on before it, which reached kMaxRowBytes; it has
    // that row's kind, time and level.
    bool continued = false;
};

class ConsoleRowSink : public DecodeSink {
  public:
    // Called with each complete row; returning false stops the sink: it hands on nothing more
    // and ignores everything that follows.
    using RowObserver = std::function<bool(const ConsoleRow& row)>;

    // About how much memory a row takes at most, its text and its fields together.
    static constexpr size_t kMaxRowBytes = 1u << 20;

    explicit ConsoleRowSink(const MessageTable& table, TickSource tick = tick_count_ms)
        : table_(table), tick_(tick) {}

    void FieldStart(uint8_t header, int32_t level) override;
    void ValueOutput(uint8_t header, const uint8_t* payload) override;
    void StringCharacters(const uint8_t* chars, size_t count, bool complete) override;
    void PlainCharacters(const uint8_t* chars, size_t count) override;
    void ReservedHeader(uint8_t header) override;

    // Hands on the row in progress, if any.
    void EndRow();

    // A row has begun and not been handed on yet.
    bool RowInProgress() const { return open_ && !stopped_; }

    void SetObserver(RowObserver observer) { observer_ = std::move(observer); }
    bool Stopped() const { return stopped_; }
    // unixMs is the wall-clock time of the tick reading tick.
    void SetWallClock(int64_t unixMs, uint32_t tick) { clock_.SetWallClock(unixMs, tick); }
    // A tick on the rows' clock (ConsoleRow::time); 0 while no row has begun.
    uint32_t RelativeAt(uint32_t tick) const { return clock_.RelativeAt(tick); }

  protected:
    // Writes a complete row in the sink's form; the plain row sink writes nothing.
    virtual void WriteRow(const ConsoleRow& row) { (void)row; }

  private:
    void Begin(ConsoleRow::Kind kind, uint32_t tick, int32_t level, uint8_t placement = 0);
    // Hands the row on and goes on with a continued one when it has reached kMaxRowBytes; with
    // stringOpen, the last field is a string whose characters are still coming.
    void CutWhenFull(bool stringOpen);
    // A field for the row, with the characters buffer of one handed on before.
    RowField& AddField(uint8_t type);

    const MessageTable& table_;
    TickSource tick_;
    RowObserver observer_;
    LineClock clock_;
    ConsoleRow row_;
    // The character buffers of fields handed on, reused so a row costs no allocation.
    std::vector<std::string> spare_;
    bool open_ = false;          // row_ is a row in progress
    bool unrecognized_ = false;  // as ConsoleSink's: plain characters since the last line start
    bool stopped_ = false;
};

// The text form watched row by row: ConsoleSink's text, with the rows handed to an observer;
// once the observer stops, the text ends with that row.
class WatchedTextSink : public DecodeSink {
  public:
    WatchedTextSink(ConsoleSink& text, ConsoleRowSink& rows) : text_(text), rows_(rows) {}

    void FieldStart(uint8_t header, int32_t level) override;
    void ValueOutput(uint8_t header, const uint8_t* payload) override;
    void StringCharacters(const uint8_t* chars, size_t count, bool complete) override;
    void PlainCharacters(const uint8_t* chars, size_t count) override;
    void ReservedHeader(uint8_t header) override;

  private:
    ConsoleSink& text_;
    ConsoleRowSink& rows_;
};
