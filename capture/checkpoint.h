// SPDX-License-Identifier: MIT
// Checkpoints: the points of a capture where its decoding can begin again without what came
// before, so that a slice of a long capture is decoded on its own (on any thread, in any order)
// and a capture is opened from its checkpoints alone.
//
// A checkpoint stands between two records. It gives the rows begun before it, counted as the
// desktop viewer's rules count them (core/row_rules.h) from the start of the capture, the row
// state there (the decoder's state with any field in progress, the nesting level, the open row),
// the stamp of the packet that began row 0 (row times are stamps less it), where the definitions
// and the wall clock in force stand, and summaries that do not depend on the filters of the rows
// and values between the checkpoint before and this one: their first and last stamps, the rows
// that begin with each message number, and the smallest and largest value of each numeric
// argument of each message.
//
// The rows of the slice after checkpoint k are the rows begun after it and before checkpoint k+1:
// decoding begins after k with its state, drops what extends the row open at k (it belongs to
// the slice before) and ends when the row after checkpoint k+1's last is begun, or at the end of
// the capture.
//
// Record body (type 5), little-endian, v: an unsigned LEB128 number (core/varint.h), z: a signed
// one, zigzag-mapped:
//   offset u64        where this record begins in the file: a checkpoint found elsewhere (a
//                     file cut and put together again) is no checkpoint
//   previous u64      where the checkpoint before begins (0: none)
//   row u64           rows begun before this point
//   stamp u32         the stamp of the last packet before this point
//   base stamp u32    the stamp of the packet that began row 0 (when a row has begun)
//   definitions u64   where the definitions record in force begins (0: none)
//   wall clock u64    where the wall-clock record in force begins (0: none)
//   decoder           state u8 (0 text, 1 string, 2 value), field header u8, field size u8,
//                     flags u8 (1 a row has begun, 2 a text row is open, 4 the string in progress
//                     has a row, 8 the field begun last began its row, 16 below), field count i32,
//                     field
//                     value 8 bytes, nesting level i32, pending level change i8; flag 16: the
//                     last row is a field row
//   summary           rows v; packets v; first stamp u32, last stamp u32 (of the packets);
//                     message count v, then per message number in ascending order: the number
//                     less the one before v, rows v; argument count v, then per argument in
//                     ascending order of message, index and type: message less the one before
//                     v, index u8, type u8, low, high less low v (signed types and fixed point
//                     as z; fixed point as integral part times 2^bits of the fraction plus the
//                     fraction), then for types 9 and 10 a flag u8 (1: finite IEEE values seen)
//                     and, when set, the IEEE low and high as f64.
//
// Plain data and functions; any thread, one object per thread at a time.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/row_rules.h"

namespace capture {

// The range of one numeric argument's values: message number, argument index (from 0), type.
struct ArgumentRange {
    uint16_t message = 0;
    uint8_t argument = 0;
    uint8_t type = 0;
    // The exact values: signed types as they are, unsigned ones as the bits of a u64 (compare
    // them as unsigned), fixed point (types 8, 9, 10) as the integral part times 2^bits of the
    // fraction plus the fraction.
    int64_t low = 0;
    int64_t high = 0;
    // Types 9 and 10: the finite values read as IEEE reals, when there were any.
    bool ieee = false;
    double ieeeLow = 0;
    double ieeeHigh = 0;
    bool operator==(const ArgumentRange&) const = default;
};

struct SliceSummary {
    uint64_t rows = 0;     // rows begun in the slice
    uint64_t packets = 0;  // packets in the slice
    uint32_t firstStamp = 0;
    uint32_t lastStamp = 0;
    // Rows that begin with each message number, by number.
    std::vector<std::pair<uint16_t, uint64_t>> messages;
    // By message, argument and type.
    std::vector<ArgumentRange> arguments;
    bool operator==(const SliceSummary&) const = default;

    // Adds another slice's summary (one that follows this one).
    void Add(const SliceSummary& later);
};

struct Checkpoint {
    uint64_t offset = 0;
    uint64_t previous = 0;
    uint64_t row = 0;
    uint32_t stamp = 0;
    uint32_t baseStamp = 0;
    uint64_t definitions = 0;
    uint64_t wallClock = 0;
    RowState state;
    SliceSummary summary;  // of the slice that ends here
    bool operator==(const Checkpoint&) const = default;
};

// Appends a checkpoint record (header and body) to out.
void AppendCheckpoint(const Checkpoint& checkpoint, std::string& out);
// Reads a checkpoint record's body; false when it breaks the layout (the decoder's state
// included: no reader decodes on from a state the decoder cannot be in).
bool ParseCheckpoint(std::string_view body, Checkpoint& out);

// Fixed point and integers read exactly (ArgumentRange::low); a value of another type or type
// 12 gives false.
bool ExactValue(uint8_t type, const uint8_t* payload, int64_t& out);

// Counts the rows of a capture as its records come, by the viewer's rules, and gathers the
// summary of the rows since the last checkpoint.
class RowTally final : public RowOutput {
  public:
    RowTally();
    // Decoding begins from state, after rows rows; baseStamp as Checkpoint's.
    void Restart(const RowState& state, uint64_t rows, uint32_t baseStamp);

    void Packet(uint32_t stamp, const uint8_t* bytes, size_t count);
    void Note(uint32_t stamp);

    uint64_t Rows() const { return rows_; }
    const RowState& State() const { return state_; }
    uint32_t BaseStamp() const { return baseStamp_; }
    uint32_t LastStamp() const { return lastStamp_; }
    // Rows and packets since the last TakeSummary.
    uint64_t RowsSince() const { return since_.rows; }
    uint64_t PacketsSince() const { return since_.packets; }
    // The summary of the rows since the last call, sorted; the next one starts empty.
    SliceSummary TakeSummary();

    // RowOutput, for the row rules.
    void BeginRow(RowBegin kind, int32_t level, bool first) override;
    void ContinueRow(uint8_t header) override;
    void Value(uint8_t header, const uint8_t* payload, bool rowStart) override;
    void StringCharacters(const uint8_t*, size_t, bool) override {}
    void PlainCharacters(const uint8_t*, size_t) override {}
    void TextLineEnds(bool) override {}

  private:
    struct Argument {
        uint16_t message;
        uint8_t index;
        uint8_t type;
        size_t range;  // in ranges_
    };
    // The range of an argument; fresh: it is new, its values still to be set.
    ArgumentRange& RangeOf(uint16_t message, uint8_t index, uint8_t type, bool& fresh);
    ArgumentRange& Find(uint32_t key, uint16_t message, uint8_t index, uint8_t type, bool& fresh);

    RowState state_;
    uint64_t rows_ = 0;
    uint32_t baseStamp_ = 0;
    uint32_t stamp_ = 0;
    uint32_t lastStamp_ = 0;

    // The row being decoded: a message row takes its arguments' values.
    bool messageRow_ = false;
    uint16_t message_ = 0;
    int argument_ = -1;  // index of the argument that extended the row last

    SliceSummary since_;
    std::vector<uint64_t> counts_;       // rows per message number since the last summary
    std::vector<uint16_t> counted_;      // message numbers counted since then
    std::vector<ArgumentRange> ranges_;  // since then
    std::vector<Argument> index_;        // ranges_ by message, argument and type: a hash
    struct Recent {
        uint32_t key = 0;
        size_t range = SIZE_MAX;
    };
    std::array<Recent, 16> recent_{};  // the range last found at each argument index
};

// How far apart checkpoints are: a slice ends after the packet or note record that makes this
// many rows, or this many bytes of packets, since the slice began. A slice of 65 536 rows decodes
// in a few milliseconds and its checkpoint costs well under a byte per row.
struct CheckpointSpacing {
    uint64_t rows = 65536;
    uint64_t packetBytes = 4u << 20;
};

// Puts checkpoints into a capture as it is written: the writer passes every encoded byte
// through Pass, file header first, and the stage adds a checkpoint after the packet or note
// record that ends a slice (CheckpointSpacing); and once there is one, a last one before an end
// record or at Finish, so that the summaries cover every row. A capture of one slice or less has
// none: it is read whole at once.
class CheckpointStage {
  public:
    explicit CheckpointStage(CheckpointSpacing spacing = {}) : spacing_(spacing) {}

    // The capture begins from this state rather than the start (a trace cleared with a field in
    // progress, rows there before the capture): a checkpoint at row 0 comes first, after the file
    // header. Before the first record is passed.
    void StartFrom(const RowState& state, uint32_t baseStamp);

    // Calls write(piece) with the bytes in order and the checkpoints among them; records is
    // whole records (the file header first, in the first call). False as soon as a write is.
    template <typename Write>
    bool Pass(std::string_view records, Write write);
    // The last checkpoint, when rows came since the one before; empty otherwise.
    std::string Finish();

    // Checkpoints added so far, and their bytes.
    uint64_t Added() const { return added_; }
    uint64_t AddedBytes() const { return addedBytes_; }

    // The checkpoints added since the last call, each with the offset where decoding goes on
    // after it (for those who follow a capture as it is written).
    struct Made {
        Checkpoint checkpoint;
        uint64_t resume = 0;
    };
    std::vector<Made> TakeMade() { return std::exchange(made_, {}); }

  private:
    // Takes one record at the front of records; false when records does not hold a whole one.
    // due: a checkpoint is to follow it; end: it is an end record.
    bool Take(std::string_view records, size_t& size, bool& due, bool& end);
    // The checkpoint at offset_, which then moves past it.
    std::string Make();

    CheckpointSpacing spacing_;
    RowTally tally_;
    uint64_t offset_ = 0;  // of the next byte passed
    bool headerPassed_ = false;
    bool startPending_ = false;
    uint64_t lastCheckpoint_ = 0;
    uint64_t packetBytes_ = 0;  // of the packets since the last checkpoint
    uint64_t definitions_ = 0;
    uint64_t wallClock_ = 0;
    bool lost_ = false;  // a record came in pieces: no checkpoint can be placed any more
    std::vector<Made> made_;
    uint64_t added_ = 0;
    uint64_t addedBytes_ = 0;
};

template <typename Write>
bool CheckpointStage::Pass(std::string_view records, Write write) {
    size_t from = 0;
    size_t at = 0;
    if (!headerPassed_) {
        headerPassed_ = true;
        at = std::min<size_t>(records.size(), 12);
        offset_ = at;
    }
    if (startPending_) {
        startPending_ = false;
        if (!write(records.substr(0, at))) return false;
        from = at;
        const std::string start = Make();
        if (!write(std::string_view(start))) return false;
    }
    while (!lost_ && at < records.size()) {
        size_t size = 0;
        bool due = false;
        bool end = false;
        if (!Take(records.substr(at), size, due, end)) {
            lost_ = true;  // passed on as it is
            break;
        }
        if (end && added_ > 0 && tally_.RowsSince() + tally_.PacketsSince() > 0) {
            if (!write(records.substr(from, at - from))) return false;
            from = at;
            const std::string last = Make();
            if (!write(std::string_view(last))) return false;
        }
        at += size;
        offset_ += size;
        if (due) {
            if (!write(records.substr(from, at - from))) return false;
            from = at;
            const std::string checkpoint = Make();
            if (!write(std::string_view(checkpoint))) return false;
        }
    }
    return from == records.size() || write(records.substr(from));
}

}  // namespace capture
