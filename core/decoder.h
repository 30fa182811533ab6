// SPDX-License-Identifier: MIT
// The trace stream decoder: a state machine over caller-owned state. Bytes go in, calls on a
// DecodeSink come out; no I/O, no allocation, and a field may be split over any number of
// Decode calls. Both viewers run this one state machine with their own sink and rules.
//
// Not thread-safe: one decoder belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>

// What the decoder tells its owner. Calls arrive in stream order.
class DecodeSink {
  public:
    virtual ~DecodeSink() = default;

    // A field produces its first output: a value field once its payload is complete, a string
    // before its first character. level is the nesting level the field stands at.
    virtual void FieldStart(uint8_t header, int32_t level) = 0;

    // A value field is complete; payload holds wire::payload_size(type) bytes in arrival order.
    virtual void ValueOutput(uint8_t header, const uint8_t* payload) = 0;

    // Characters of a started string field, as one run per Decode call: at the zero byte
    // (complete is true; the run may then be empty) or at the end of the bytes at hand.
    // A string field that ends before its first character makes no call of these.
    virtual void StringCharacters(const uint8_t* chars, size_t count, bool complete) = 0;

    // A string field that ended before its first character (its zero byte came first). No
    // FieldStart precedes it: an empty string shows nothing, but a row of typed values may
    // keep it as an argument. level is the level the field stands at.
    virtual void EmptyString(uint8_t header, int32_t level) {
        (void)header;
        (void)level;
    }

    // A run of plain characters between fields (never empty).
    virtual void PlainCharacters(const uint8_t* chars, size_t count) = 0;

    // A header byte of type 13-15, under rules that report them (console only).
    virtual void ReservedHeader(uint8_t header) { (void)header; }
};

// The two viewers differ in two rules; each names its choice explicitly.
struct DecoderRules {
    // Header bytes of type 13-15: plain characters (viewer) or ReservedHeader calls (console).
    bool reservedHeadersArePlain;
    // A level below 0 becomes 0 as soon as a field ends (viewer); otherwise the owner calls
    // RaiseLevelToZero itself (the console does so before each read).
    bool raiseLevelAtFieldEnd;
};
inline constexpr DecoderRules kViewerRules{true, true};
inline constexpr DecoderRules kConsoleRules{false, false};

enum class DecodeState : uint8_t { kText, kString, kValue };

struct Decoder {
    DecoderRules rules;
    DecodeState decodeState = DecodeState::kText;
    uint8_t fieldHeader = 0;  // header byte of the current field
    int fieldSize = 0;        // payload size of the current value field
    int32_t fieldCount = 0;   // payload bytes collected, or string characters taken
    uint8_t fieldValue[8]{};  // the payload collected so far
    int32_t nestLevel = 0;
    int32_t nestChange = 0;  // -1, 0 or +1; applied when the field ends

    explicit Decoder(DecoderRules r) : rules(r) {}

    // Runs the state machine over bytes[0, count).
    void Decode(const uint8_t* bytes, size_t count, DecodeSink& sink);

    void RaiseLevelToZero() {
        if (nestLevel < 0) nestLevel = 0;
    }

    // Back to the start state (rules kept).
    void Reset() { *this = Decoder(rules); }
};
