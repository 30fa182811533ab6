// The console viewer's decoder output: one text line per message, "%3ld.%03ld: " time,
// " - " per nesting level, plain characters on untimed lines of their own.
//
// Text is appended to a caller-owned string; the caller writes it out (and may clear it)
// whenever it likes. The tick source gives milliseconds; tests inject a fixed one.
#pragma once

#include <cstdint>
#include <string>

#include "core/decoder.h"

struct msgdef;

using TickSource = uint32_t (*)();

// Milliseconds of a monotonic clock (the default tick source).
uint32_t tick_count_ms();

class ConsoleSink : public DecodeSink {
  public:
    // table is the root of the message table; it is read when a message number completes.
    ConsoleSink(msgdef* const& table, std::string& out, TickSource tick = tick_count_ms)
        : table_(table), out_(out), tick_(tick) {}

    void FieldStart(uint8_t header, int32_t level) override;
    void ValueOutput(uint8_t header, const uint8_t* payload) override;
    void StringCharacters(const uint8_t* chars, size_t count, bool complete) override;
    void PlainCharacters(const uint8_t* chars, size_t count) override;
    void ReservedHeader(uint8_t header) override;

    // Forgets the line-time origin and the plain-character state.
    void Reset() {
        unrecognized = false;
        lineOrigin = 0;
    }

    // Plain characters have been printed on the current line since the last line start.
    bool unrecognized = false;
    // Tick count at the first line start; 0 means not yet set.
    uint32_t lineOrigin = 0;

  private:
    msgdef* const& table_;
    std::string& out_;
    TickSource tick_;
};
