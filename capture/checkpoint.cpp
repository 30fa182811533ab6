// SPDX-License-Identifier: MIT
#include "capture/checkpoint.h"

#include <algorithm>
#include <cstring>

#include "capture/capture_format.h"
#include "capture/little_endian.h"
#include "core/typed_value.h"
#include "core/varint.h"
#include "core/wire.h"

namespace capture {

namespace {

// Encodes and parses checkpoint records, sums up the rows and argument values between them, and
// decides when the next one is due. The stage takes one whole record at a time and feeds packets
// and notes to a RowTally, whose callbacks from the row decoder count rows and messages and widen
// argument ranges. Make then turns the decoding state and the tally's summary into a record.
// Taking the summary empties the counts but keeps the row total and the decoding state, so the
// next slice goes on from there. The lists in a summary are in ascending order, which merging,
// step encoding and parsing all rely on.
constexpr size_t kFixedBodyBytes = 8 * 3 + 4 + 4 + 8 + 8 + 4 + 4 + 8 + 4 + 1;

bool IsUnsigned(uint8_t type) {
    return type == wire::kUInt8 || type == wire::kUInt16 || type == wire::kUInt32 ||
           type == wire::kUInt64;
}
bool IsReal(uint8_t type) {
    return type == wire::kReal32 || type == wire::kReal64;
}
// An unsigned 64-bit value is kept as its bits in an int64_t, so the largest one reads as -1.
// Compared as unsigned it still ranks above 1.
bool Below(uint8_t type, int64_t a, int64_t b) {
    return IsUnsigned(type) ? static_cast<uint64_t>(a) < static_cast<uint64_t>(b) : a < b;
}

// Both ranges must be of the same type, since range.type alone picks the comparison. The ieee
// bounds mean something only when the flag is set, so unset ones are kept out of min and max.
void Widen(ArgumentRange& range, const ArgumentRange& other) {
    if (Below(range.type, other.low, range.low)) range.low = other.low;
    if (Below(range.type, range.high, other.high)) range.high = other.high;
    if (other.ieee) {
        if (!range.ieee) {
            range.ieee = true;
            range.ieeeLow = other.ieeeLow;
            range.ieeeHigh = other.ieeeHigh;
        } else {
            range.ieeeLow = std::min(range.ieeeLow, other.ieeeLow);
            range.ieeeHigh = std::max(range.ieeeHigh, other.ieeeHigh);
        }
    }
}

// The type is part of the key: an argument seen with two types has two ranges, as their values do
// not compare.
auto ArgumentKey(const ArgumentRange& a) {
    return std::make_tuple(a.message, a.argument, a.type);
}

class Writer {
  public:
    explicit Writer(std::string& out) : out_(out) {}
    void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void U32(uint32_t v) { put_le32(v, out_); }
    void U64(uint64_t v) { put_le64(v, out_); }
    void F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U64(bits);
    }
    void V(uint64_t v) {
        uint8_t bytes[kMaxVarintBytes];
        out_.append(reinterpret_cast<const char*>(bytes), PutVarint(bytes, v));
    }
    // Zigzag keeps small negative numbers short: -1 is written as 1 and -2 as 3.
    void Z(int64_t v) { V(ZigzagEncode(v)); }

  private:
    std::string& out_;
};

// Takes fields off the front of a body; any read past its end marks it damaged.
class Reader {
  public:
    explicit Reader(std::string_view body)
        : p_(reinterpret_cast<const uint8_t*>(body.data())), end_(p_ + body.size()) {}
    uint8_t U8() {
        if (!Need(1)) return 0;
        return *p_++;
    }
    uint32_t U32() {
        if (!Need(4)) return 0;
        const uint32_t v = get_le32(p_);
        p_ += 4;
        return v;
    }
    uint64_t U64() {
        // The low half is read in a statement of its own, because the order of two reads within
        // one expression would be unspecified.
        const uint64_t low = U32();
        return low | static_cast<uint64_t>(U32()) << 32;
    }
    double F64() {
        const uint64_t bits = U64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    uint64_t V() {
        uint64_t v = 0;
        const size_t n = ok_ ? GetBoundedVarint(p_, end_, v) : 0;
        if (n == 0) ok_ = false;
        p_ += n;
        return v;
    }
    int64_t Z() { return ZigzagDecode(V()); }
    size_t Left() const { return static_cast<size_t>(end_ - p_); }
    bool ok() const { return ok_; }

  private:
    // Once ok_ is false it stays so, and later reads give 0 without moving. The parser can
    // therefore read on and test ok() at a few points only.
    bool Need(size_t n) {
        if (ok_ && Left() >= n) return true;
        ok_ = false;
        return false;
    }
    const uint8_t* p_;
    const uint8_t* end_;
    bool ok_ = true;
};

// Checks a state from a file before decoding goes on from it. A value of 4 payload bytes must have
// a fieldCount of 0 to 3 and a fieldSize that agrees with its header.
bool StateIsSound(const Decoder& d) {
    if (d.nestChange < -1 || d.nestChange > 1) return false;
    switch (d.decodeState) {
        case DecodeState::kText:
            return true;
        case DecodeState::kString:
            return wire::is_header(d.fieldHeader) &&
                   wire::type_of(d.fieldHeader) == wire::kString && d.fieldCount >= 0;
        case DecodeState::kValue: {
            const uint8_t type = wire::type_of(d.fieldHeader);
            return wire::is_header(d.fieldHeader) && !wire::is_reserved_type(type) &&
                   type != wire::kString && d.fieldSize == wire::payload_size(type) &&
                   d.fieldCount >= 0 && d.fieldCount < d.fieldSize;
        }
    }
    return false;
}

}  // namespace

// later must be the slice that follows: its last stamp replaces this one's, and its first stamp
// counts only if there was no packet before. A slice without packets leaves both stamps alone.
void SliceSummary::Add(const SliceSummary& later) {
    if (later.packets > 0) {
        if (packets == 0) firstStamp = later.firstStamp;
        lastStamp = later.lastStamp;
    }
    rows += later.rows;
    packets += later.packets;

    // Merges two sorted lists in one walk, adding the counts of equal messages: {1:3, 5:2} and
    // {5:4, 9:1} give {1:3, 5:6, 9:1}.
    std::vector<std::pair<uint16_t, uint64_t>> counts;
    counts.reserve(messages.size() + later.messages.size());
    auto a = messages.begin();
    auto b = later.messages.begin();
    while (a != messages.end() || b != later.messages.end()) {
        if (b == later.messages.end() || (a != messages.end() && a->first < b->first)) {
            counts.push_back(*a++);
        } else if (a == messages.end() || b->first < a->first) {
            counts.push_back(*b++);
        } else {
            counts.emplace_back(a->first, a->second + b->second);
            ++a;
            ++b;
        }
    }
    messages = std::move(counts);

    std::vector<ArgumentRange> ranges;
    ranges.reserve(arguments.size() + later.arguments.size());
    auto x = arguments.begin();
    auto y = later.arguments.begin();
    while (x != arguments.end() || y != later.arguments.end()) {
        if (y == later.arguments.end() ||
            (x != arguments.end() && ArgumentKey(*x) < ArgumentKey(*y))) {
            ranges.push_back(*x++);
        } else if (x == arguments.end() || ArgumentKey(*y) < ArgumentKey(*x)) {
            ranges.push_back(*y++);
        } else {
            // Only equal keys get here, so both ranges have the one type that Widen needs.
            ranges.push_back(*x++);
            Widen(ranges.back(), *y++);
        }
    }
    arguments = std::move(ranges);
}

// Gives a number as an integer that keeps its order within the type; fixed point is scaled by 256,
// 65536 or 2^32. Payloads that are no number give false and leave out untouched. p must hold the
// type's whole payload.
bool ExactValue(uint8_t type, const uint8_t* p, int64_t& out) {
    // Every value of a capture passes here: the loads are spelled out, no loop per byte.
    const auto u16 = [](const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); };
    const auto u32 = [&](const uint8_t* b) {
        return static_cast<uint32_t>(u16(b)) | static_cast<uint32_t>(u16(b + 2)) << 16;
    };
    const auto u64 = [&](const uint8_t* b) {
        return static_cast<uint64_t>(u32(b)) | static_cast<uint64_t>(u32(b + 4)) << 32;
    };
    switch (type) {
        case wire::kInt8:
            out = static_cast<int8_t>(p[0]);
            return true;
        case wire::kUInt8:
            out = p[0];
            return true;
        case wire::kInt16:
            out = static_cast<int16_t>(u16(p));
            return true;
        case wire::kUInt16:
            out = u16(p);
            return true;
        case wire::kInt32:
            out = static_cast<int32_t>(u32(p));
            return true;
        case wire::kUInt32:
            out = u32(p);
            return true;
        case wire::kInt64:
        case wire::kUInt64:
            // Large unsigned values turn negative here, so results are to be compared with Below.
            out = static_cast<int64_t>(u64(p));
            return true;
        // Fixed point: the integral half first, signed, then the fraction.
        case wire::kFixed8_8:
            // The bytes FE 80 give -2 * 256 + 128 = -384, which is -1.5. The product avoids
            // shifting a negative number to the left.
            out = static_cast<int64_t>(static_cast<int8_t>(p[0])) * 256 + p[1];
            return true;
        case wire::kReal32:
            // Each half is little-endian by itself: 01 00 00 80 gives 1 * 65536 + 32768 = 98304,
            // which is 1.5.
            out = static_cast<int64_t>(static_cast<int16_t>(u16(p))) * 65536 + u16(p + 2);
            return true;
        case wire::kReal64:
            out = static_cast<int64_t>(static_cast<uint64_t>(u32(p)) << 32 | u32(p + 4));
            return true;
        default:
            return false;
    }
}

// The body is built apart because its length is written ahead of it. Field order and widths must
// match ParseCheckpoint, and those before the summary must add up to kFixedBodyBytes.
void AppendCheckpoint(const Checkpoint& c, std::string& out) {
    std::string body;
    Writer w(body);
    w.U64(c.offset);
    w.U64(c.previous);
    w.U64(c.row);
    w.U32(c.stamp);
    w.U32(c.baseStamp);
    w.U64(c.definitions);
    w.U64(c.wallClock);
    const Decoder& d = c.state.decoder;
    w.U8(static_cast<uint8_t>(d.decodeState));
    w.U8(d.fieldHeader);
    w.U8(static_cast<uint8_t>(d.fieldSize));
    // One bit for each flag: rowsExist with stringHasRow gives 1 + 4 = 5. All five give 31, the
    // most the parser takes.
    w.U8(static_cast<uint8_t>((c.state.rowsExist ? 1 : 0) | (c.state.textRowOpen ? 2 : 0) |
                              (c.state.stringHasRow ? 4 : 0) | (c.state.fieldStartedRow ? 8 : 0) |
                              (c.state.fieldRowLast ? 16 : 0)));
    w.U32(static_cast<uint32_t>(d.fieldCount));
    for (uint8_t byte : d.fieldValue)
        w.U8(byte);
    w.U32(static_cast<uint32_t>(d.nestLevel));
    w.U8(static_cast<uint8_t>(static_cast<int8_t>(d.nestChange)));

    const SliceSummary& s = c.summary;
    w.V(s.rows);
    w.V(s.packets);
    w.U32(s.firstStamp);
    w.U32(s.lastStamp);
    w.V(s.messages.size());
    uint16_t previous = 0;
    for (const auto& [message, rows] : s.messages) {
        // Messages are written as steps from the one before, which keeps the varints short: 10,
        // 12, 300 become 10, 2, 288.
        w.V(static_cast<uint16_t>(message - previous));
        w.V(rows);
        previous = message;
    }
    w.V(s.arguments.size());
    previous = 0;
    for (const ArgumentRange& a : s.arguments) {
        // A step of 0 is normal here, as a message can have several arguments.
        w.V(static_cast<uint16_t>(a.message - previous));
        previous = a.message;
        w.U8(a.argument);
        w.U8(a.type);
        if (IsUnsigned(a.type))
            w.V(static_cast<uint64_t>(a.low));
        else
            w.Z(a.low);
        // The width is taken unsigned so that it cannot overflow: -5 to 3 gives 8, and the whole
        // signed range gives 2^64 - 1.
        w.V(static_cast<uint64_t>(a.high) - static_cast<uint64_t>(a.low));
        if (IsReal(a.type)) {
            w.U8(a.ieee ? 1 : 0);
            if (a.ieee) {
                w.F64(a.ieeeLow);
                w.F64(a.ieeeHigh);
            }
        }
    }
    out.push_back(static_cast<char>(RecordType::kCheckpoint));
    Writer(out).U32(static_cast<uint32_t>(body.size()));
    out += body;
}

// When this returns false, c may be partly filled and must not be used.
bool ParseCheckpoint(std::string_view body, Checkpoint& c) {
    // The fields before the summary take 69 bytes. With this check none of their reads can run
    // past the end, so ok() is first tested after the summary's varints.
    if (body.size() < kFixedBodyBytes) return false;
    Reader r(body);
    c = Checkpoint{};
    c.offset = r.U64();
    c.previous = r.U64();
    c.row = r.U64();
    c.stamp = r.U32();
    c.baseStamp = r.U32();
    c.definitions = r.U64();
    c.wallClock = r.U64();
    Decoder& d = c.state.decoder;
    const uint8_t state = r.U8();
    // Checked before the cast, so decodeState never holds a value without a name.
    if (state > static_cast<uint8_t>(DecodeState::kValue)) return false;
    d.decodeState = static_cast<DecodeState>(state);
    d.fieldHeader = r.U8();
    d.fieldSize = r.U8();
    const uint8_t flags = r.U8();
    if (flags > 31) return false;
    c.state.rowsExist = (flags & 1) != 0;
    c.state.textRowOpen = (flags & 2) != 0;
    c.state.stringHasRow = (flags & 4) != 0;
    c.state.fieldStartedRow = (flags & 8) != 0;
    c.state.fieldRowLast = (flags & 16) != 0;
    d.fieldCount = static_cast<int32_t>(r.U32());
    for (uint8_t& byte : d.fieldValue)
        byte = r.U8();
    d.nestLevel = static_cast<int32_t>(r.U32());
    d.nestChange = static_cast<int8_t>(r.U8());
    if (!StateIsSound(d)) return false;

    SliceSummary& s = c.summary;
    s.rows = r.V();
    s.packets = r.V();
    s.firstStamp = r.U32();
    s.lastStamp = r.U32();
    // Each entry takes at least two bytes: a larger count cannot be true.
    const uint64_t messages = r.V();
    // The count is also checked before the reserve, so a damaged one cannot ask for huge memory:
    // with 10 bytes left, at most 5 entries pass.
    if (!r.ok() || messages > r.Left() / 2) return false;
    s.messages.reserve(messages);
    uint32_t message = 0;
    for (uint64_t i = 0; i < messages; ++i) {
        const uint64_t step = r.V();
        message += static_cast<uint32_t>(step);
        // The step is tested as well as the sum because the cast drops its high bits: a step of
        // 2^32 + 1 would otherwise pass as 1. After the first entry a step of 0 would repeat a
        // message.
        if (step > 0xFFFF || message > 0xFFFF || (i > 0 && step == 0)) return false;
        s.messages.emplace_back(static_cast<uint16_t>(message), r.V());
    }
    const uint64_t arguments = r.V();
    // An entry takes at least one byte each for step, argument, type, low and width.
    if (!r.ok() || arguments > r.Left() / 5) return false;
    s.arguments.reserve(arguments);
    message = 0;
    for (uint64_t i = 0; i < arguments; ++i) {
        ArgumentRange a;
        const uint64_t step = r.V();
        message += static_cast<uint32_t>(step);
        if (step > 0xFFFF || message > 0xFFFF) return false;
        a.message = static_cast<uint16_t>(message);
        a.argument = r.U8();
        a.type = r.U8();
        if (a.type > wire::kReal64) return false;
        a.low = IsUnsigned(a.type) ? static_cast<int64_t>(r.V()) : r.Z();
        a.high = static_cast<int64_t>(static_cast<uint64_t>(a.low) + r.V());
        // Finds a width that wrapped around: a signed low of 5 with a width of 2^64 - 1 gives a
        // high of 4, which is refused.
        if (Below(a.type, a.high, a.low)) return false;
        if (IsReal(a.type)) {
            const uint8_t ieee = r.U8();
            if (ieee > 1) return false;
            a.ieee = ieee == 1;
            if (a.ieee) {
                a.ieeeLow = r.F64();
                a.ieeeHigh = r.F64();
            }
        }
        // Keys must rise strictly, so duplicates are refused too; SliceSummary::Add merges on that
        // order.
        if (!s.arguments.empty() && !(ArgumentKey(s.arguments.back()) < ArgumentKey(a)))
            return false;
        s.arguments.push_back(a);
    }
    // ok() catches reads past the end inside the loops, and bytes left over make the body invalid
    // as well.
    return r.ok() && r.Left() == 0;
}

// There is a counter for each 16-bit message, so Value can index without a check. The table's size
// must stay a power of two for Find's mask, and SIZE_MAX marks a free slot.
RowTally::RowTally() : counts_(65536, 0), index_(64, Argument{0, 0, 0, SIZE_MAX}) {}

// The message of a row already open in state is not known here, so the rest of that row's
// arguments stay out of the ranges. What was gathered since the last TakeSummary is not touched.
void RowTally::Restart(const RowState& state, uint64_t rows, uint32_t baseStamp) {
    state_ = state;
    rows_ = rows;
    baseStamp_ = baseStamp;
    messageRow_ = false;
    argument_ = -1;
}

// stamp_ has to be set before decoding, as BeginRow takes it for the base stamp while the packet
// is decoded.
void RowTally::Packet(uint32_t stamp, const uint8_t* bytes, size_t count) {
    stamp_ = stamp;
    if (since_.packets++ == 0) since_.firstStamp = stamp;
    since_.lastStamp = lastStamp_ = stamp;
    decode_rows_to(state_, bytes, count, *this);
}

// Sets stamp_ but not lastStamp_: a note adds a row without moving the summary's stamps, which
// belong to packets.
void RowTally::Note(uint32_t stamp) {
    stamp_ = stamp;
    begin_note_row(state_, *this);
}

void RowTally::BeginRow(RowBegin, int32_t, bool first) {
    if (first) baseStamp_ = stamp_;
    ++rows_;
    ++since_.rows;
    messageRow_ = false;
    argument_ = -1;
}

// The count starts at -1, so the first argument is 0 and the last one kept is 254, which fits the
// uint8_t passed to RangeOf.
void RowTally::ContinueRow(uint8_t) {
    // Arguments beyond the 255 a row keeps are no series either.
    if (messageRow_ && ++argument_ >= 255) messageRow_ = false;
}

// A value at the start of a row names the row's message or, if of another type, leaves the row out
// of the message counts and ranges. Later values widen the range of the argument that ContinueRow
// moved to.
void RowTally::Value(uint8_t header, const uint8_t* payload, bool rowStart) {
    const uint8_t type = wire::type_of(header);
    if (rowStart) {
        if (type != wire::kMessage) return;
        messageRow_ = true;
        message_ = static_cast<uint16_t>(payload[0] | payload[1] << 8);
        // A message is listed at its first count, so TakeSummary need not search all 65 536
        // counters.
        if (counts_[message_]++ == 0) counted_.push_back(message_);
        return;
    }
    int64_t exact = 0;
    if (!messageRow_ || argument_ < 0 || !ExactValue(type, payload, exact)) return;
    bool fresh = false;
    ArgumentRange& range = RangeOf(message_, static_cast<uint8_t>(argument_), type, fresh);
    if (fresh) {
        range.low = range.high = exact;
    } else {
        if (Below(type, exact, range.low)) range.low = exact;
        if (Below(type, range.high, exact)) range.high = exact;
    }
    if (IsReal(type)) {
        const double real = TypedValue::FromPayload(type, payload).Ieee();
        // Infinity and NaN each give NaN when subtracted from themselves, so neither gets into the
        // bounds.
        if (real - real == 0) {  // finite
            if (!range.ieee) {
                range.ieee = true;
                range.ieeeLow = range.ieeeHigh = real;
            } else {
                range.ieeeLow = std::min(range.ieeeLow, real);
                range.ieeeHigh = std::max(range.ieeeHigh, real);
            }
        }
    }
}

// The reference holds only until the next new range, which may move ranges_. fresh is set only
// when a range is added, so the caller has to pass it as false.
ArgumentRange& RowTally::RangeOf(uint16_t message, uint8_t index, uint8_t type, bool& fresh) {
    // Each part has bits of its own, so keys never collide: message 0x0102, argument 3 and type 4
    // give 0x01020304.
    const uint32_t key = static_cast<uint32_t>(message) << 16 | index << 8 | type;
    // Rows of one message follow one another: the argument at an index is mostly the one that
    // stood there last time.
    Recent& recent = recent_[index % recent_.size()];
    if (recent.key == key && recent.range != SIZE_MAX) return ranges_[recent.range];
    ArgumentRange& found = Find(key, message, index, type, fresh);
    // Keeps the position and not a pointer, as ranges_ may move when it grows.
    recent = {key, static_cast<size_t>(&found - ranges_.data())};
    return found;
}

// Probes slot after slot from the hashed one until it meets the argument or a free slot. The table
// is kept at most half full, so a free slot exists and the loop ends.
ArgumentRange& RowTally::Find(uint32_t key, uint16_t message, uint8_t index, uint8_t type,
                              bool& fresh) {
    size_t mask = index_.size() - 1;
    size_t slot = (key * 2654435761u) & mask;
    for (; index_[slot].range != SIZE_MAX; slot = (slot + 1) & mask) {
        const Argument& a = index_[slot];
        if (a.message == message && a.index == index && a.type == type) return ranges_[a.range];
    }
    // With 64 slots the 33rd range makes 66 > 64, and the table doubles to 128.
    if (2 * (ranges_.size() + 1) > index_.size()) {
        // Grow and put every range in its new place.
        std::vector<Argument> wider(2 * index_.size(), Argument{0, 0, 0, SIZE_MAX});
        mask = wider.size() - 1;
        for (const Argument& a : index_) {
            if (a.range == SIZE_MAX) continue;
            const uint32_t k = static_cast<uint32_t>(a.message) << 16 | a.index << 8 | a.type;
            size_t s = (k * 2654435761u) & mask;
            while (wider[s].range != SIZE_MAX)
                s = (s + 1) & mask;
            wider[s] = a;
        }
        index_ = std::move(wider);
        // The free slot found before belonged to the old table, so the search starts over with the
        // wider mask.
        slot = (key * 2654435761u) & mask;
        while (index_[slot].range != SIZE_MAX)
            slot = (slot + 1) & mask;
    }
    index_[slot] = Argument{message, index, type, ranges_.size()};
    fresh = true;
    ArgumentRange& range = ranges_.emplace_back();
    range.message = message;
    range.argument = index;
    range.type = type;
    return range;
}

// Sorting and moving out ranges_ makes the positions held in index_ and recent_ stale, so both
// must be cleared here. Only the counters of messages seen are set back to 0. The row total,
// stamps and decoding state stay for the next slice.
SliceSummary RowTally::TakeSummary() {
    SliceSummary summary = std::move(since_);
    since_ = SliceSummary{};
    std::sort(counted_.begin(), counted_.end());
    summary.messages.reserve(counted_.size());
    for (uint16_t message : counted_) {
        summary.messages.emplace_back(message, counts_[message]);
        counts_[message] = 0;
    }
    counted_.clear();
    std::sort(ranges_.begin(), ranges_.end(), [](const ArgumentRange& a, const ArgumentRange& b) {
        return ArgumentKey(a) < ArgumentKey(b);
    });
    summary.arguments = std::move(ranges_);
    ranges_.clear();
    std::fill(index_.begin(), index_.end(), Argument{0, 0, 0, SIZE_MAX});
    recent_.fill(Recent{});
    return summary;
}

// Takes over the decoding state, but numbers the rows from 0.
void CheckpointStage::StartFrom(const RowState& state, uint32_t baseStamp) {
    tally_.Restart(state, 0, baseStamp);
    startPending_ = true;
}

// Handles the one record at the front and gives false until all of it is there; size may be set
// even then. offset_ must still be at the record's start, as definitions and wall clock are
// remembered by it. Only packets and notes can make a checkpoint due.
bool CheckpointStage::Take(std::string_view records, size_t& size, bool& due, bool& end) {
    if (records.size() < kRecordHeaderBytes) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(records.data());
    const uint32_t length = get_le32(p + 1);
    size = kRecordHeaderBytes + length;
    if (records.size() < size) return false;
    const uint8_t* body = p + kRecordHeaderBytes;
    const auto stamp = [body] { return get_le32(body); };
    switch (static_cast<RecordType>(p[0])) {
        case RecordType::kPacket:
            // The first 4 bytes are the stamp. A packet with nothing after it is not tallied,
            // though its length counts towards packetBytes_.
            if (length > 4) tally_.Packet(stamp(), body + 4, length - 4);
            packetBytes_ += length;
            break;
        case RecordType::kNote:
            if (length >= 4) tally_.Note(stamp());
            break;
        case RecordType::kDefinitions:
            definitions_ = offset_;
            return true;
        case RecordType::kWallClock:
            wallClock_ = offset_;
            return true;
        case RecordType::kEnd:
            end = true;
            return true;
        case RecordType::kCheckpoint:
        case RecordType::kBookmarks:
        case RecordType::kStop:
            return true;
    }
    // Tested after a whole record, so a slice can run over: at 65 530 rows, a packet that begins
    // 20 more ends it at 65 550 when the spacing is 65 536.
    due = tally_.RowsSince() >= spacing_.rows || packetBytes_ >= spacing_.packetBytes;
    return true;
}

// The record must be written exactly at offset_, the place it names. At 1000 with a record of 120
// bytes, it says 1000, and decoding goes on at 1120. previous is read before lastCheckpoint_ is
// replaced, which keeps the chain.
std::string CheckpointStage::Make() {
    Checkpoint c;
    c.offset = offset_;
    c.previous = lastCheckpoint_;
    c.row = tally_.Rows();
    c.stamp = tally_.LastStamp();
    c.baseStamp = tally_.BaseStamp();
    c.definitions = definitions_;
    c.wallClock = wallClock_;
    c.state = tally_.State();
    c.summary = tally_.TakeSummary();
    std::string record;
    AppendCheckpoint(c, record);
    lastCheckpoint_ = offset_;
    offset_ += record.size();
    made_.push_back({std::move(c), offset_});
    packetBytes_ = 0;
    ++added_;
    addedBytes_ += record.size();
    return record;
}

// A capture that has had no checkpoint so far gets none at the end, and none is added when nothing
// came since the last one. Packets count beside rows because a packet may only continue a row.
std::string CheckpointStage::Finish() {
    if (lost_ || added_ == 0 || tally_.RowsSince() + tally_.PacketsSince() == 0) return {};
    return Make();
}

}  // namespace capture
