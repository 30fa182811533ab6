// SPDX-License-Identifier: MIT
#include "capture/checkpoint.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "capture/capture_format.h"
#include "capture/capture_index.h"
#include "capture/capture_writer.h"
#include "core/typed_value.h"
#include "core/wire.h"
#include "sim/trace_generator.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_builder.h"

namespace {

using namespace capture;
using testing_support::TempDir;
using testing_support::trace;

// One checkpoint with awkward values in its fields, so a round trip shows truncation or a lost
// sign: the offset needs more than 32 bits, the row is above the signed 32-bit limit, one message
// count (70000) is above 16 bits, and the nesting level is negative. The decoder is stopped in the
// middle of a value. Each call builds an equal object, so a test can compare against a fresh
// Sample(). The damage cases below also depend on these values.
Checkpoint Sample() {
    Checkpoint c;
    c.offset = 0x123456789AULL;
    c.previous = 77;
    c.row = 3'000'000'000ULL;
    c.stamp = 0xFFFFFFF0u;
    c.baseStamp = 5;
    c.definitions = 12;
    c.wallClock = 40;
    Decoder& d = c.state.decoder;
    d.decodeState = DecodeState::kValue;
    d.fieldHeader = 0xD6;  // a 64-bit integer continuing the row
    d.fieldSize = 8;
    // Five of the eight payload bytes have arrived. The count must stay below fieldSize in this
    // state, since a value with all its bytes is no longer pending; the damage cases check that 8
    // of 8 is refused.
    d.fieldCount = 5;
    for (int i = 0; i < 8; ++i)
        d.fieldValue[i] = static_cast<uint8_t>(0xA0 + i);
    d.nestLevel = -3;
    d.nestChange = -1;
    c.state.rowsExist = c.state.textRowOpen = c.state.fieldStartedRow = true;
    SliceSummary& s = c.summary;
    s.rows = 65536;
    s.packets = 4000;
    s.firstStamp = 1;
    s.lastStamp = 0xFFFFFFFFu;
    s.messages = {{0, 1}, {0x102, 70000}, {0xFFFF, 2}};
    ArgumentRange big{0x102, 0, wire::kUInt64, -1, -1};  // all bits set: the largest u64
    // Bounds are kept as int64_t bit patterns whatever the type. The high bound of -1 reads as
    // 2^64 - 1 when taken as unsigned, and with low at 0 the range covers the whole of kUInt64.
    big.low = 0;
    ArgumentRange negative{0x102, 1, wire::kInt64, std::numeric_limits<int64_t>::min(),
                           std::numeric_limits<int64_t>::max()};
    ArgumentRange real{0xFFFF, 254, wire::kReal64, -5, 9, true, -1e300, 1e300};
    ArgumentRange fixed{0xFFFF, 254, wire::kFixed8_8, -512, 511};
    // In ascending order by message, argument and type. The last two share message 0xFFFF and
    // argument 254 and differ in type alone: an argument sent with two types has a range for each.
    s.arguments = {big, negative, fixed, real};
    return c;
}

TEST(Checkpoint, ReadsBackAsWrittenAtTheExtremesOfEveryField) {
    std::string record;
    AppendCheckpoint(Sample(), record);
    ASSERT_EQ(static_cast<RecordType>(record[0]), RecordType::kCheckpoint);
    Checkpoint back;
    // ParseCheckpoint takes the body alone, so the record header, with its type and length, is cut
    // off first.
    ASSERT_TRUE(ParseCheckpoint(std::string_view(record).substr(kRecordHeaderBytes), back));
    EXPECT_EQ(back, Sample());
}

TEST(Checkpoint, ABodyThatBreaksTheLayoutOrNamesAnImpossibleStateIsRefused) {
    std::string record;
    AppendCheckpoint(Sample(), record);
    const std::string body = record.substr(kRecordHeaderBytes);
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // The indexes are byte offsets into the body, so a change of layout has to be followed here.
    // Offset, previous and row take 24 bytes, the two stamps 8, definitions and wallClock 16,
    // which puts the decoder state at byte 48. Five flags fill bits 0 to 4, so 0x20 is the first
    // value outside them. A size of 4 at byte 50 contradicts both the 64-bit field header and the
    // five bytes already counted.
    const Case cases[] = {
        {"cut short", [](std::string& b) { b.pop_back(); }},
        {"a byte too many", [](std::string& b) { b.push_back('\0'); }},
        {"cut inside the fixed part", [](std::string& b) { b.resize(40); }},
        {"an unknown decoder state", [](std::string& b) { b[48] = 3; }},
        {"a value field already complete", [](std::string& b) { b[52] = 8; }},
        {"a value field of the wrong size", [](std::string& b) { b[50] = 4; }},
        {"a level change of two", [](std::string& b) { b[68] = 2; }},
        {"flags beyond the five", [](std::string& b) { b[51] = 0x20; }},
        {"more messages than bytes", [](std::string& b) { b[69 + 3 + 2 + 8] = 0x7F; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an intact copy, so a refusal comes from its own damage and not
        // from that of the case before.
        std::string damaged = body;
        c.damage(damaged);
        Checkpoint back;
        EXPECT_FALSE(ParseCheckpoint(damaged, back));
    }
}

TEST(Checkpoint, ExactValuesAreTheNumbersTheViewersRead) {
    const uint8_t payload[8] = {0x80, 0xFF, 0x01, 0x80, 0x7F, 0x00, 0xFE, 0x81};
    const auto value = [&](uint8_t type) { return TypedValue::FromPayload(type, payload); };
    // Relies on the numbering of the wire types: the numeric ones run without a gap from 0 to
    // kReal64, integers come before kFixed8_8, and among the integers the odd numbers are
    // unsigned.
    for (uint8_t type = 0; type <= wire::kReal64; ++type) {
        SCOPED_TRACE(static_cast<int>(type));
        int64_t exact = 0;
        ASSERT_TRUE(ExactValue(type, payload, exact));
        const bool fixed = type >= wire::kFixed8_8;
        const bool isUnsigned = type % 2 == 1 && !fixed;
        // A fixed point value has half its bits as fraction, which is 4 bits per payload byte. For
        // kFixed8_8 that is 2 bytes and a scale of 2^8 = 256; an 8-byte payload is scaled by 2^32.
        // kReal64 takes this branch too, so its exact value is the fixed point reading, not the
        // IEEE one.
        if (fixed)
            EXPECT_EQ(static_cast<double>(exact),
                      std::ldexp(value(type).Fixed(), 4 * wire::payload_size(type)));
        else if (isUnsigned)
            EXPECT_EQ(static_cast<uint64_t>(exact), value(type).Unsigned());
        else
            EXPECT_EQ(exact, value(type).Signed());
    }
    int64_t exact = 0;
    EXPECT_FALSE(ExactValue(wire::kString, payload, exact));
    EXPECT_FALSE(ExactValue(wire::kMessage, payload, exact));
}

TEST(Checkpoint, SummariesAddUpSliceBySlice) {
    SliceSummary first;
    first.rows = 3;
    first.packets = 2;
    first.firstStamp = 10;
    first.lastStamp = 20;
    first.messages = {{1, 2}, {3, 1}};
    first.arguments = {{1, 0, wire::kInt32, -5, 5}, {3, 0, wire::kUInt8, 200, 250}};
    SliceSummary quiet;  // no packet: its stamps count for nothing
    quiet.rows = 1;
    SliceSummary later;
    later.rows = 4;
    later.packets = 1;
    later.firstStamp = 30;
    later.lastStamp = 31;
    later.messages = {{2, 1}, {3, 3}};
    later.arguments = {{1, 0, wire::kInt32, -9, 1}, {3, 0, wire::kUInt8, 255, 255}};
    // Message 2 is in neither list of total at first and has to be inserted between 1 and 3, while
    // message 3 is in both and its counts add up to 1 + 3 = 4. Ranges widen to the outer bounds:
    // -5..5 with -9..1 gives -9..5.
    SliceSummary total = first;
    total.Add(quiet);
    total.Add(later);
    EXPECT_EQ(total.rows, 8u);
    EXPECT_EQ(total.packets, 3u);
    EXPECT_EQ(total.firstStamp, 10u);
    EXPECT_EQ(total.lastStamp, 31u);
    EXPECT_EQ(total.messages, (std::vector<std::pair<uint16_t, uint64_t>>{{1, 2}, {2, 1}, {3, 4}}));
    EXPECT_EQ(total.arguments, (std::vector<ArgumentRange>{{1, 0, wire::kInt32, -9, 5},
                                                           {3, 0, wire::kUInt8, 200, 255}}));
}

// A capture written in packets of packetBytes, with checkpoints as spacing places them.
std::string WriteCapture(const TempDir& dir, const std::string& name, const std::string& stream,
                         size_t packetBytes, CheckpointSpacing spacing) {
    // The stream is cut every packetBytes bytes without regard to messages, so a field may be
    // split between packets. Stamps count the packets from 100: 20 bytes in packets of 7 give
    // stamps 100, 101 and 102, the last with 6 bytes.
    const std::string path = dir.file(name);
    CaptureFile file(spacing);
    std::string reason;
    EXPECT_TRUE(file.Begin(path, reason)) << reason;
    for (size_t at = 0; at < stream.size(); at += packetBytes)
        EXPECT_TRUE(file.Packet(static_cast<uint32_t>(100 + at / packetBytes),
                                reinterpret_cast<const uint8_t*>(stream.data() + at),
                                std::min(packetBytes, stream.size() - at), reason));
    EXPECT_TRUE(file.Commit(reason)) << reason;
    return path;
}

TEST(Checkpoint, TheSummariesHoldEveryMessageAndTheRangeOfEveryArgument) {
    std::string stream;
    for (int i = 0; i < 40; ++i) {
        stream += trace([i] {
            qt_msg(0x10);
            qt_i16(static_cast<int16_t>(i * 100 - 2000));  // -2000 .. 1900
            qt_str("label");                               // argument 1: no number
            qt_u32(0xFFFFFF00u + static_cast<uint32_t>(i));
            qt_fix8_8(static_cast<int8_t>(i - 20), 0x40);
            qt_double(i == 7 ? std::numeric_limits<double>::infinity() : i * 0.5);
            if (i % 4 == 0) qt_msg(0x11);  // no arguments
            QUILLTRACE_PUT('.');           // a text row: no message
        });
    }
    TempDir dir;
    const std::string path = WriteCapture(dir, "s.qscap", stream, 7, {5, 1u << 20});
    std::string reason;
    const auto index = OpenCaptureIndex(path, reason);
    ASSERT_TRUE(index) << reason;
    EXPECT_EQ(index->source, CaptureIndex::Source::kCheckpoints);
    EXPECT_GT(index->slices.size(), 10u);
    const SliceSummary total = index->Total();
    // Each of the 40 rounds makes a message row and a text row, and the 10 rounds with i divisible
    // by 4 add a row for message 0x11: 90 in all.
    EXPECT_EQ(total.rows, 40u * 2 + 10);
    EXPECT_EQ(index->rows, total.rows);
    // Rounded up, because a shorter last packet counts as well. The last stamp below uses (size -
    // 1) / 7, the index of that packet: 15 bytes make 3 packets, the last stamped 102.
    EXPECT_EQ(total.packets, (stream.size() + 6) / 7);
    EXPECT_EQ(total.firstStamp, 100u);
    EXPECT_EQ(total.lastStamp, 100u + (stream.size() - 1) / 7);
    EXPECT_EQ(total.messages, (std::vector<std::pair<uint16_t, uint64_t>>{{0x10, 40}, {0x11, 10}}));
    // The string has no range but keeps its place in the numbering, so the arguments with ranges
    // are 0, 2, 3 and 4.
    ASSERT_EQ(total.arguments.size(), 4u);
    EXPECT_EQ(total.arguments[0], (ArgumentRange{0x10, 0, wire::kInt16, -2000, 1900}));
    // A 32-bit unsigned value is widened without its sign: 0xFFFFFF27, from i = 39, stays a
    // positive int64_t.
    EXPECT_EQ(total.arguments[1],
              (ArgumentRange{0x10, 2, wire::kUInt32, static_cast<int64_t>(0xFFFFFF00u),
                             static_cast<int64_t>(0xFFFFFF27u)}));
    // Fixed point 8:8 exactly: the integral byte times 256 plus the fraction.
    EXPECT_EQ(total.arguments[2],
              (ArgumentRange{0x10, 3, wire::kFixed8_8, -20 * 256 + 0x40, 19 * 256 + 0x40}));
    const ArgumentRange& real = total.arguments[3];
    EXPECT_EQ(real.type, wire::kReal64);
    EXPECT_TRUE(real.ieee);
    EXPECT_EQ(real.ieeeLow, 0.0);  // the infinity is no point of a plot
    EXPECT_EQ(real.ieeeHigh, 19.5);
}

// A reader of version 1 as it stood before checkpoints: the framing, every unknown type skipped.
std::vector<std::pair<uint32_t, std::string>> PacketsAsAnOldReaderSeesThem(const std::string& b) {
    std::vector<std::pair<uint32_t, std::string>> packets;
    EXPECT_EQ(b.compare(0, 8, std::string(kMagic, 8)), 0);
    // A record header is five bytes: the type, then a 4-byte length that counts the body alone. A
    // packet body begins with its 4-byte stamp, hence length - 4 bytes of data from at + 9.
    // Lengths are followed as they stand, so the input must be a complete capture.
    for (size_t at = kFileHeaderBytes; at + kRecordHeaderBytes <= b.size();) {
        uint32_t length = 0;
        std::memcpy(&length, b.data() + at + 1, 4);
        if (b[at] == static_cast<char>(RecordType::kPacket)) {
            uint32_t stamp = 0;
            std::memcpy(&stamp, b.data() + at + 5, 4);
            packets.emplace_back(stamp, b.substr(at + 9, length - 4));
        }
        at += kRecordHeaderBytes + length;
    }
    return packets;
}

TEST(Checkpoint, AnOldReaderSeesTheSamePacketsInACaptureWithCheckpointsAndNotes) {
    TempDir dir;
    const std::string path = dir.file("n.qscap");
    CaptureFile file({1, 1});
    std::string reason;
    ASSERT_TRUE(file.Begin(path, reason));
    std::vector<std::pair<uint32_t, std::string>> written;
    for (uint32_t i = 0; i < 50; ++i) {
        const std::string bytes = trace([i] {
            qt_msg(1);
            qt_u32(i);
        });
        ASSERT_TRUE(
            file.Packet(i, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), reason));
        if (i % 10 == 3) {
            ASSERT_TRUE(file.Note(i, "Port /dev/ttyUSB0 lost", reason));
        }
        written.emplace_back(i, bytes);
    }
    ASSERT_TRUE(file.Commit(reason));
    const std::string bytes = TempDir::read(path);
    EXPECT_EQ(PacketsAsAnOldReaderSeesThem(bytes), written);
    // The new reader hands the notes on among the packets.
    auto reader = OpenCaptureFile(path, reason);
    Record record;
    std::string order;
    while (reader->Next(record) == CaptureReader::Result::kRecord)
        order += static_cast<char>('0' + static_cast<int>(record.type));
    // 3 is a packet, 5 a checkpoint and 6 a note. With this spacing a checkpoint follows every
    // record here, the note after packet 3 included.
    EXPECT_EQ(order.substr(0, 12), "353535356535");
}

std::string Generated(size_t bytes) {
    TraceGenerator generator(GeneratorOptions{9, true});
    std::string stream;
    // Stops after the step that reaches the size, so the stream may be somewhat longer than asked
    // for.
    for (uint32_t ms = 0; stream.size() < bytes; ++ms)
        generator.Next(stream, ms);
    return stream;
}

// The index as a comparable value: where each slice begins, its first row and rows, its summary.
std::vector<std::string> Shape(const CaptureIndex& index) {
    std::vector<std::string> shape;
    for (const CaptureIndex::Slice& s : index.slices) {
        // A slice at byte 4096 that starts at row 10 and has 5 rows, 3 packets, 2 messages and 4
        // arguments reads "4096@10+5 3p 2m 4a". Messages and arguments are only counted, so equal
        // shapes don't prove equal summaries.
        std::string d = std::to_string(s.begin) + "@" + std::to_string(s.start.row) + "+" +
                        std::to_string(s.rows) + " " + std::to_string(s.summary.packets) + "p " +
                        std::to_string(s.summary.messages.size()) + "m " +
                        std::to_string(s.summary.arguments.size()) + "a";
        shape.push_back(d);
    }
    return shape;
}

TEST(CaptureIndex, ACaptureWithoutCheckpointsGetsThemByOnePassWithProgressAndKeepsThemBeside) {
    TempDir dir;
    // No checkpoint: a writer of before them (spacing beyond the capture).
    const std::string path =
        WriteCapture(dir, "old.qscap", Generated(12u << 20), 64, {UINT64_MAX, UINT64_MAX});
    std::vector<uint64_t> done;
    std::string reason;
    const auto first = OpenCaptureIndex(path, reason, [&](uint64_t d, uint64_t total) {
        EXPECT_EQ(total, std::filesystem::file_size(path));
        done.push_back(d);
        return true;
    });
    ASSERT_TRUE(first) << reason;
    EXPECT_EQ(first->source, CaptureIndex::Source::kPass);
    EXPECT_TRUE(first->notSaved.empty()) << first->notSaved;
    EXPECT_GT(first->slices.size(), 2u);
    ASSERT_GE(done.size(), 2u);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), std::filesystem::file_size(path));
    EXPECT_TRUE(std::filesystem::exists(IndexFileBeside(path)));

    const auto again = OpenCaptureIndex(path, reason, [](uint64_t, uint64_t) {
        ADD_FAILURE() << "no pass the second time";
        return true;
    });
    ASSERT_TRUE(again) << reason;
    EXPECT_EQ(again->source, CaptureIndex::Source::kIndexFile);
    EXPECT_EQ(Shape(*again), Shape(*first));
    EXPECT_EQ(again->rows, first->rows);
    // Shape leaves out the decoder state and the ranges, so the start and summary of each slice
    // are compared in full.
    for (size_t i = 0; i < first->slices.size(); ++i) {
        EXPECT_EQ(again->slices[i].start, first->slices[i].start) << i;
        EXPECT_EQ(again->slices[i].summary, first->slices[i].summary) << i;
    }

    // A capture that changed since is passed over again.
    std::ofstream(path, std::ios::app) << std::string(1, '\x03');
    // The added byte is less than a record header. The index saved before no longer fits the
    // capture, and the broken end is reported in damage while the index is still returned.
    const auto changed = OpenCaptureIndex(path, reason);
    ASSERT_TRUE(changed) << reason;
    EXPECT_EQ(changed->source, CaptureIndex::Source::kPass);
    EXPECT_EQ(changed->damage, "The capture ends inside a record");
}

TEST(CaptureIndex, APassIsCancelledByItsProgress) {
    TempDir dir;
    const std::string path =
        WriteCapture(dir, "old.qscap", Generated(20u << 20), 64, {UINT64_MAX, UINT64_MAX});
    std::string reason;
    // A callback that returns false ends the pass: there is no index, the reason is
    // kIndexCancelled, and no index file is left for a later opening to take as complete.
    EXPECT_EQ(OpenCaptureIndex(path, reason, [](uint64_t, uint64_t) { return false; }), nullptr);
    EXPECT_EQ(reason, kIndexCancelled);
    EXPECT_FALSE(std::filesystem::exists(IndexFileBeside(path)));
}

TEST(CaptureIndex, AFolderThatTakesNoFileLeavesTheIndexInTheUsersCache) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("ro"));
    const std::string path =
        WriteCapture(dir, "ro/old.qscap", Generated(6u << 20), 64, {UINT64_MAX, UINT64_MAX});
    // A folder the pass cannot write into, even as root: a file stands where the index goes.
    std::filesystem::create_directory(IndexFileBeside(path));
    const std::string cache = dir.file("cache");
    ASSERT_EQ(setenv("XDG_CACHE_HOME", cache.c_str(), 1), 0);
    std::string reason;
    const auto first = OpenCaptureIndex(path, reason);
    ASSERT_TRUE(first) << reason;
    // Saving in the cache counts as saved; notSaved stays empty although the place beside the
    // capture was taken.
    EXPECT_TRUE(first->notSaved.empty()) << first->notSaved;
    EXPECT_EQ(TempDir::names(cache + "/quillscope/index").size(), 1u);
    const auto again = OpenCaptureIndex(path, reason);
    ASSERT_TRUE(again) << reason;
    EXPECT_EQ(again->source, CaptureIndex::Source::kIndexFile);
    EXPECT_EQ(Shape(*again), Shape(*first));
    unsetenv("XDG_CACHE_HOME");
}

TEST(CaptureIndex, ACaptureCutAnywhereIsIndexedFromItsCheckpointsAsAPassIndexesIt) {
    TempDir dir;
    const std::string whole =
        TempDir::read(WriteCapture(dir, "whole.qscap", Generated(3u << 20), 64, {2000, 1u << 20}));
    std::string reason;
    for (const size_t cut : {whole.size(), whole.size() - 1, whole.size() / 2 + 3, whole.size() / 3,
                             size_t{20000}, size_t{13}}) {
        SCOPED_TRACE(cut);
        const std::string path = dir.write("cut.qscap", whole.substr(0, cut));
        const auto found = OpenCaptureIndex(path, reason);
        if (cut == 13) {  // not one whole record: no capture to open
            EXPECT_FALSE(found);
            EXPECT_EQ(reason, "The capture ends inside a record");
            continue;
        }
        ASSERT_TRUE(found) << reason;
        const auto file = CaptureBytes::Open(path, reason);
        // The pass reads the same cut bytes without using their checkpoints and serves as the
        // yardstick. Rows, totals, damage and end must agree; the slice borders are not compared.
        const auto passed = IndexByPass(*file, reason, {}, {2000, 1u << 20});
        ASSERT_TRUE(passed) << reason;
        EXPECT_EQ(found->rows, passed->rows);
        EXPECT_EQ(found->Total(), passed->Total());
        EXPECT_EQ(found->damage, passed->damage);
        EXPECT_EQ(found->endOffset, passed->endOffset);
        // Holds for the three longest cuts. The cut at exactly a third is left out by the strict
        // comparison, and the shorter ones may be indexed in another way.
        if (cut > whole.size() / 3) {
            EXPECT_EQ(found->source, CaptureIndex::Source::kCheckpoints);
            EXPECT_GT(found->slices.size(), 5u);
        }
        // The next round writes another cut under the same name, so an index left from this one
        // must not be there to be found. Removing a file that doesn't exist is no error.
        std::filesystem::remove(IndexFileBeside(path));
    }
}

}  // namespace
