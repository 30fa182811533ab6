// SPDX-License-Identifier: MIT
// The console viewer's rows: the one line rule by which every output form (the text lines,
// JSON Lines, CSV, .trace lines) and every check that ends the viewer (a row count, a pattern)
// splits the decoded stream.
//
//   - A message row starts at a field placed "new row", "open" or "close". A field placed
//     "continue" continues the message row at hand, after one space; with no message row at
//     hand (at the start, after plain characters, after a row that was already complete) it
//     starts a message row of its own.
//   - Plain characters continue a text row at hand, or start one. A line feed ends its text
//     row, so each printed line is a row of its own; the line end (LF, or CR LF) is no text of
//     the row, while a lone CR is.
//   - A reserved header byte (types 13-15) joins the row at hand as a character, or starts a
//     text row.
//   - An empty string adds an empty string value to the message row it continues and no text.
//   - A row is complete when the next one starts, or when its owner calls EndRow: the line has
//     fallen quiet, a message of the viewer's own is about to be shown, the trace ends.
//   - A row that grows beyond kMaxRowBytes (a target that never ends its row, a stream without
//     pauses) is handed on at that size and goes on as a new row marked continued, so that
//     memory stays bounded whatever the stream; a string cut so goes on in a string field of
//     the continued row. The text form's line goes on across the cut.
//
// ConsoleRowSink applies the rule and hands each form its share of a row in order: RowStarted
// once, then, for a form that streams (the text form), each piece of the row's text appended to
// Text() as it comes, for a form that takes each field as it comes (JSON Lines) the FieldBegun,
// FieldValue and FieldCharacters calls of the row's fields, RowEnded once it is complete; then
// the observer, if any, sees the complete row. Forms that write whole rows (JSON Lines, CSV)
// keep the row's text until it ends; the text form writes as the pieces come and keeps nothing,
// unless an observer watches the rows. The row's fields are kept only for the observer.
//
// The message table is the caller's and must outlive the sink; message texts are copied into
// the row, so a table replaced between packets leaves rows already begun intact. The tick
// source gives milliseconds (tests inject a fixed one). One thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/line_clock.h"
#include "core/decoder.h"
#include "core/tick.h"
#include "core/typed_value.h"
#include "core/value_format.h"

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
    uint32_t time = 0;   // ms since the line-time origin, the text form's time (0 before it)
    uint32_t delta = 0;  // ms since the message row before (0 for the first, and text rows)
    bool wallKnown = false;
    int64_t wall = 0;              // the row's wall-clock time, ms since 1970 UTC, when known
    int32_t utcOffsetSeconds = 0;  // the local time zone's offset from UTC then, when known
    int32_t level = 0;             // nesting level, 0 outermost (a negative level counts as 0)
    uint8_t placement = 0;         // wire::Placement of the field that started a message row
    std::vector<RowField> fields;  // a message row's fields in arrival order (kept rows only)
    std::string text;  // the row as the text form shows it, after its time and level marks
    // The row goes on from the one handed on before it, which reached kMaxRowBytes; it has
    // that row's kind, time and level.
    bool continued = false;
};

// The times a row starting at tick has on clock (time and wall clock; no delta), with the time
// zone's offset from UTC: one rule for every row and the hex dump's lines.
ConsoleRow row_times_at(const LineClock& clock, int32_t utcOffsetSeconds, uint32_t tick);

// The text a form writes for a row's times, made once for each time: the rows of one read
// share their times, so a form writing many rows makes that text once per read.
class RowTimesText {
  public:
    // The text for row's times; make(row, text) writes it into the empty text when they
    // differ from those of the row asked for before.
    template <typename Make>
    std::string_view For(const ConsoleRow& row, Make make) {
        if (!valid_ || row.time != time_ || row.wallKnown != wallKnown_ || row.wall != wall_) {
            valid_ = true;
            time_ = row.time;
            wallKnown_ = row.wallKnown;
            wall_ = row.wall;
            text_.clear();
            make(row, text_);
        }
        return text_;
    }

  private:
    bool valid_ = false;
    uint32_t time_ = 0;
    bool wallKnown_ = false;
    int64_t wall_ = 0;
    std::string text_;
};

class ConsoleRowSink : public DecodeSink {
  public:
    // Called with each complete row; returning false stops the sink: it hands on nothing more
    // and ignores everything that follows.
    using RowObserver = std::function<bool(const ConsoleRow& row)>;

    // About how much memory a row takes at most, its text and its fields together.
    static constexpr size_t kMaxRowBytes = 1u << 20;

    // A sink that only hands rows to its observer.
    explicit ConsoleRowSink(const MessageTable& table, TickSource tick = tick_count_ms)
        : ConsoleRowSink(table, tick, FormTakes::kRows) {}

    void FieldStart(uint8_t header, int32_t level) override;
    void ValueOutput(uint8_t header, const uint8_t* payload) override;
    void StringCharacters(const uint8_t* chars, size_t count, bool complete) override;
    void EmptyString(uint8_t header, int32_t level) override;
    void PlainCharacters(const uint8_t* chars, size_t count) override;
    void ReservedHeader(uint8_t header) override;

    // Completes the row in progress, if any.
    void EndRow();

    // A row has begun and is not complete yet.
    bool RowInProgress() const { return open_ && !stopped_; }

    // Rows are kept whole while an observer is set.
    void SetObserver(RowObserver observer);
    bool Stopped() const { return stopped_; }
    // Rows complete so far; a row cut at kMaxRowBytes is one row, complete at its last piece.
    uint64_t RowsComplete() const { return rowsComplete_; }
    // Stops the sink, as an observer that returns false does, once rows rows are complete (at
    // once when they are).
    void StopAfterRows(uint64_t rows);
    // unixMs is the wall-clock time of the tick reading tick, utcOffsetSeconds the local time
    // zone's offset from UTC then.
    void SetWallClock(int64_t unixMs, uint32_t tick, int32_t utcOffsetSeconds = 0) {
        clock_.SetWallClock(unixMs, tick);
        utcOffset_ = utcOffsetSeconds;
    }
    // How values are shown from the next field on.
    void SetFormats(const ConsoleFormats& formats) { formats_ = formats; }
    const ConsoleFormats& Formats() const { return formats_; }

    // The times a row starting at tick would have (time, wall clock; no delta).
    ConsoleRow TimesAt(uint32_t tick) const;
    // A tick on the rows' clock (ConsoleRow::time); 0 while no row has begun.
    uint32_t RelativeAt(uint32_t tick) const { return clock_.RelativeAt(tick); }

    // The text the form has made since it was last cleared; its owner writes it out and
    // clears it whenever it likes. Empty for a sink that only hands rows on.
    std::string& Text() { return out_; }

  protected:
    // What a form takes of each row.
    enum class FormTakes : uint8_t {
        kPieces,     // the pieces of its text, appended to Text() as they come (the text form)
        kText,       // its whole text when it ends (CSV, .trace)
        kEachField,  // its whole text when it ends, and each field as it comes (JSON Lines)
        kRows,       // the whole row, its fields too, when it ends
    };
    ConsoleRowSink(const MessageTable& table, TickSource tick, FormTakes takes)
        : table_(table),
          tick_(tick),
          formsKeepFields_(takes == FormTakes::kRows),
          streams_(takes == FormTakes::kPieces),
          eachField_(takes == FormTakes::kEachField),
          keepRows_(!streams_),
          keepFields_(formsKeepFields_),
          countFields_(keepFields_ || eachField_) {}

    virtual void RowStarted(const ConsoleRow& row) { (void)row; }
    virtual void RowEnded(const ConsoleRow& row) { (void)row; }
    // FormTakes::kEachField: the fields of the row at hand as they come. A field of type
    // begins; a string field's characters follow, in runs (a UTF-8 sequence may be split
    // between two), until the next field begins or the row ends.
    virtual void FieldBegun(uint8_t type) { (void)type; }
    // The value of the value field begun last; for a message number, text is its text, when
    // the table has one (known).
    virtual void FieldValue(const TypedValue& value, std::string_view text, bool known) {
        (void)value, (void)text, (void)known;
    }
    virtual void FieldCharacters(std::string_view chars) { (void)chars; }
    // During RowEnded: the row is cut at kMaxRowBytes, and a continued row follows at once.
    bool Cutting() const { return cutting_; }

    std::string out_;

  private:
    // Completes the row at hand and starts one; false once the sink is stopped.
    bool Begin(ConsoleRow::Kind kind, uint32_t tick, int32_t level, uint8_t placement = 0);
    // Hands the row on and goes on with a continued one when it has reached kMaxRowBytes; with
    // stringOpen, the last field is a string whose characters are still coming. The
    // characters of the fields are also in the text: counted twice over, with the fields the
    // row or its form keeps. A row that keeps nothing (the text form, unwatched) is never cut.
    void CutWhenFull(bool stringOpen) {
        if (keepRows_ && open_ &&
            2 * row_.text.size() + fieldCount_ * sizeof(RowField) >= kMaxRowBytes)
            Cut(stringOpen);
    }
    void Cut(bool stringOpen);
    bool MessageRowOpen() const { return open_ && row_.kind == ConsoleRow::Kind::kMessage; }
    void Append(std::string_view text) {
        if (keepRows_) row_.text.append(text);
        if (streams_) out_.append(text);
    }
    void Append(char c) {
        if (keepRows_) row_.text += c;
        if (streams_) out_ += c;
    }
    // The held-back CR, when there is one, as text of the row.
    void AppendPendingCr();
    // A field begins in the row at hand.
    void AddField(uint8_t type);
    // Forgets the fields of the row handed on.
    void ClearFields();

    const MessageTable& table_;
    TickSource tick_;
    RowObserver observer_;
    LineClock clock_;
    int32_t utcOffset_ = 0;
    ConsoleFormats formats_;
    ConsoleRow row_;
    TypedValue value_;  // the value field at hand, as it arrived, when the fields are counted
    // The character buffers of fields handed on, reused so a row costs no allocation.
    std::vector<std::string> spare_;
    const bool formsKeepFields_;
    const bool streams_;     // the form's text takes each piece as it comes
    const bool eachField_;   // the form takes each field as it comes
    bool keepRows_;          // the row's text
    bool keepFields_;        // and its fields
    bool countFields_;       // the row or its form keeps the fields
    size_t fieldCount_ = 0;  // the fields of the row at hand, when counted
    bool open_ = false;      // row_ is a row in progress
    // The text row's last byte so far is a CR, held back: a line feed next makes it a line end.
    bool pendingCr_ = false;
    bool stopped_ = false;
    bool cutting_ = false;
    uint64_t rowsComplete_ = 0;
    uint64_t stopAfter_ = UINT64_MAX;  // StopAfterRows
};
