// SPDX-License-Identifier: MIT
// The console viewer's JSON Lines output: one JSON object per row, on a line of its own.
//   {"t":1.234,"wall":"2026-12-21T13:05:10.123Z","level":1,"id":258,"name":"Temperature",
//    "args":[{"type":"i32","value":1000}],"text":"Temperature 1000"}
//   {"t":1.300,"wall":"2026-12-21T13:05:10.189Z","text":"dbg: ready"}
// t: seconds since the first row, as the text form's time column; wall: the wall-clock time
// in UTC (left out while it is not known); level: 1 for the outermost, as in .trace files;
// id and name: the row's message number and its text (name null without one), when the row
// starts with a message number; args: the other fields in order, each with its type ("i8",
// "u8", "i16", "u16", "i32", "u32", "i64", "u64", "fix8_8", "f32", "f64", "str", "msg") and
// its value as the target sent it: integers exact, fix8_8 as the signed integral byte plus the
// fraction byte / 256, f32 and f64 as IEEE reals in their shortest exact form (null for
// infinities and not-a-numbers), or, where the formats read them as fixed point, as
// "fix16_16" and "fix32_32" in the same way as fix8_8,
// str as a string, msg as the number with a "name" beside it; text: the row as the text form
// shows it after its time and level marks; continued: true for a row that goes on from the
// one before, cut at ConsoleRowSink::kMaxRowBytes (the same message; its args and text are the
// rest). Rows made of plain characters have only t, wall, continued and text. Strings are JSON
// strings (json_text.h: bytes that are not UTF-8 as \u00XX).
//
// The sink keeps the text it makes; its owner writes it out and clears it (Text).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console_rows.h"
#include "core/wall_time.h"

class JsonLinesSink : public ConsoleRowSink {
  public:
    explicit JsonLinesSink(const MessageTable& table, TickSource tick = tick_count_ms)
        : ConsoleRowSink(table, tick, FormTakes::kEachField) {}

    // Appends a message of the viewer's own (a link lost, reopened, bytes lost) as an object
    // of its own, so the stream stays JSON throughout:
    //   {"t":2.500,"wall":"...","event":"lost","text":"Port /dev/ttyUSB0 lost",
    //    "detail":"Input/output error"}
    // t and wall as a row at tick would have them; detail only when not empty.
    void AppendEvent(std::string_view kind, std::string_view text, std::string_view detail,
                     uint32_t tick);

  protected:
    void RowStarted(const ConsoleRow& row) override;
    void FieldBegun(uint8_t type) override;
    void FieldValue(const TypedValue& value, std::string_view text, bool known) override;
    void FieldCharacters(std::string_view chars) override;
    void RowEnded(const ConsoleRow& row) override;

  private:
    // The JSON of the row at hand, written through a pointer: Room(n) gives the end of what is
    // written with at least n bytes free after it, and End takes the new end.
    class RowBuffer {
      public:
        char* Room(size_t n) {
            if (bytes_.size() - size_ < n) bytes_.resize(2 * bytes_.size() + n);
            return bytes_.data() + size_;
        }
        void End(const char* end) { size_ = static_cast<size_t>(end - bytes_.data()); }
        void Clear() { size_ = 0; }
        std::string_view View() const { return {bytes_.data(), size_}; }

      private:
        std::string bytes_;  // storage: only its first size_ bytes are written
        size_t size_ = 0;
    };

    // "t" and "wall" as an object's first members: {"t":...,"wall":"..."
    std::string_view Times(const ConsoleRow& row);
    // "name":..., the JSON of a message number's text, escaped once per text.
    std::string_view Name(uint64_t number, std::string_view text, bool known);
    // The string field at hand is complete: its value and the end of its object.
    void EndString();

    Iso8601UtcWriter wall_;
    RowTimesText times_;
    struct NameText {
        uint64_t number = 0;
        std::string text;  // as the row has it
        std::string json;  // "name":"..." for it
    };
    // The names met last, each in the slot its number's low byte picks.
    std::array<NameText, 256> names_;

    RowBuffer row_;
    bool message_ = false;     // the row at hand is a message row
    bool idPending_ = false;   // its first field is a message number, written with its value
    bool argsOpen_ = false;    // "args":[ is written
    size_t args_ = 0;          // the args written
    bool stringOpen_ = false;  // the last arg is a string whose characters are in string_
    std::string string_;
};
