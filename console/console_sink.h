// SPDX-License-Identifier: MIT
// The console viewer's decoder output: one text line per message, "%3ld.%03ld: " time,
// " - " per nesting level (as core/level_marks.h bounds it), plain characters on untimed lines of
// their own. The time column shows seconds since the first line (kRelative, the default), since the
// line before (kDelta, in the same form), or the wall-clock time in UTC (kWall:
// "2026-12-21T13:05:10.123Z: ", once SetWallClock has told it; until then as kRelative).
//
// The sink keeps the text it makes; its owner writes it out and clears it whenever it likes
// (Text). The message table is the caller's and must outlive the sink. The tick source gives
// milliseconds; tests inject a fixed one. One thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "console/line_clock.h"
#include "core/decoder.h"
#include "core/tick.h"
#include "core/wire.h"

class MessageTable;

enum class TimeStyle : uint8_t { kRelative, kWall, kDelta };

// Whether a field with header continues the console line at hand rather than starting one: a
// field placed "continue" does, unless plain characters came after the line's last field.
// ConsoleSink and ConsoleRowSink both split lines by it.
inline bool continues_line(uint8_t header, bool plainSinceLineStart) {
    return wire::placement_of(header) == wire::kContinue && !plainSinceLineStart;
}

class ConsoleSink : public DecodeSink {
  public:
    // table is read when a message number completes.
    explicit ConsoleSink(const MessageTable& table, TickSource tick = tick_count_ms)
        : table_(table), tick_(tick) {}

    void FieldStart(uint8_t header, int32_t level) override;
    void ValueOutput(uint8_t header, const uint8_t* payload) override;
    void StringCharacters(const uint8_t* chars, size_t count, bool complete) override;
    void PlainCharacters(const uint8_t* chars, size_t count) override;
    void ReservedHeader(uint8_t header) override;

    // The text made since it was last cleared.
    std::string& Text() { return out_; }

    void SetTimeStyle(TimeStyle style) { style_ = style; }
    // unixMs is the wall-clock time of the tick reading tick.
    void SetWallClock(int64_t unixMs, uint32_t tick) { clock_.SetWallClock(unixMs, tick); }

    // Forgets the line-time origin and the plain-character state; the text stays.
    void Reset() {
        unrecognized_ = false;
        clock_.Reset();
    }

  private:
    const MessageTable& table_;
    TickSource tick_;
    std::string out_;
    // Plain characters have been printed on the current line since the last line start.
    bool unrecognized_ = false;
    LineClock clock_;
    TimeStyle style_ = TimeStyle::kRelative;
};
