// The console viewer's decoder output: one text line per message, "%3ld.%03ld: " time,
// " - " per nesting level, plain characters on untimed lines of their own.
//
// The sink keeps the text it makes; its owner writes it out and clears it whenever it likes
// (Text). The message table is the caller's and must outlive the sink. The tick source gives
// milliseconds; tests inject a fixed one. One thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "core/decoder.h"

class MessageTable;

using TickSource = uint32_t (*)();

// Milliseconds of a monotonic clock (the default tick source).
uint32_t tick_count_ms();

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

    // Forgets the line-time origin and the plain-character state; the text stays.
    void Reset() {
        unrecognized_ = false;
        lineOrigin_ = 0;
    }

  private:
    const MessageTable& table_;
    TickSource tick_;
    std::string out_;
    // Plain characters have been printed on the current line since the last line start.
    bool unrecognized_ = false;
    // Tick count at the first line start; 0 means not yet set.
    uint32_t lineOrigin_ = 0;
};
