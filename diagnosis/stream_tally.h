// SPDX-License-Identifier: MIT
// What a stretch of received bytes looks like to someone who knows the trace's shape: how many
// form fields that fit it, how many are printable text, how many are neither, and which message
// numbers came with and without a text. The link doctor (link_doctor.h) and the baud-rate search
// (baud_search.h) judge a link by these counts.
//
// A field fits when it stands where the firmware puts one: a row starts with a message number
// (a block's close never below the outermost level), the values and strings that continue it
// follow a message, and a string holds text (no control characters, no byte that UTF-8 never
// holds, at most 1024 characters; one that does not is judged at once). Plain characters are text
// when they are printable ASCII, tab, carriage return or line feed. Everything else (reserved
// header bytes, control characters, values that start a row, a value after text) counts as
// neither; at a wrong baud rate most bytes end there.
//
// A stream joined anywhere starts in the middle of a field or a row: up to 64 bytes before the
// first row start (a message field that starts a row, or a line feed) are counted but not
// judged; bytes beyond those, still before a row start, count as neither.
//
// StreamAnalyzer runs a decoder of its own, so it judges the bytes whatever the viewer shows;
// a field split over several Feed calls is judged when it completes. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/decoder.h"

class MessageTable;

struct StreamTally {
    uint64_t bytes = 0;            // bytes fed
    uint64_t fieldBytes = 0;       // bytes of fields that fit (header and payload)
    uint64_t textBytes = 0;        // printable plain characters
    uint64_t badBytes = 0;         // bytes that are neither
    uint64_t knownMessages = 0;    // message numbers in fitting fields with a text in the table
    uint64_t unknownMessages = 0;  // the same without a text

    // Bytes judged so far (a field still incomplete, and an empty string, are not).
    uint64_t Judged() const { return fieldBytes + textBytes + badBytes; }
    uint64_t Messages() const { return knownMessages + unknownMessages; }
    // Shares from 0 to 1; 0 when there is nothing to share.
    double BadShare() const;
    double UnknownShare() const;

    StreamTally& operator+=(const StreamTally& other);
};

class StreamAnalyzer {
  public:
    // table (may be null: every message number counts as unknown) must outlive the analyzer;
    // a table refilled in place is read from then on.
    explicit StreamAnalyzer(const MessageTable* table);
    ~StreamAnalyzer();
    StreamAnalyzer(const StreamAnalyzer&) = delete;
    StreamAnalyzer& operator=(const StreamAnalyzer&) = delete;

    // Judges bytes[0, count) and adds what it found to tally.
    void Feed(const uint8_t* bytes, size_t count, StreamTally& tally);

    // Counts of the message numbers without a text seen since the start or the last
    // ForgetUnknownNumbers, most frequent first (ties by number), at most limit of them.
    std::vector<std::pair<uint16_t, uint64_t>> MostFrequentUnknown(size_t limit) const;
    void ForgetUnknownNumbers();

    // Back to the start: between fields at the outermost level (the unknown numbers stay).
    void Reset();

  private:
    class Sink;
    Decoder decoder_{kViewerRules};
    std::unique_ptr<Sink> sink_;
};

// True for a plain character that counts as text.
constexpr bool is_text_character(uint8_t byte) {
    return (byte >= 0x20 && byte < 0x7F) || byte == '\t' || byte == '\r' || byte == '\n';
}
