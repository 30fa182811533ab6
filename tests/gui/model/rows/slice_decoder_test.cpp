// SPDX-License-Identifier: MIT
#include "gui/model/rows/slice_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "capture/capture_writer.h"
#include "capture/definitions.h"
#include "capture/replay.h"
#include "config/config_store.h"
#include "gui/model/rows/decoding_pump.h"
#include "gui/model/rows/row_store.h"
#include "sim/trace_generator.h"
#include "tests/gui/model/list/recording_list_view.h"
#include "tests/support/example_messages.h"
#include "tests/support/trace_builder.h"

using testing_support::trace;

namespace {

// One row as the views see it: level, link-event mark and text, time, message number and
// arguments.
struct Row {
    std::string text;
    int32_t time = 0;
    int32_t message = -1;
    std::vector<std::string> arguments;  // type and payload bytes
    bool operator==(const Row&) const = default;
};

std::vector<Row> RowsOf(const RowStore& store) {
    std::vector<Row> rows;
    for (int32_t r = 0; r < store.RowCount(); ++r) {
        Row row;
        row.text = std::to_string(store.rowText.level(static_cast<size_t>(r))) + ":" +
                   (store.IsLinkEvent(r) ? "event:" : "") +
                   std::string(store.rowText.body(static_cast<size_t>(r)));
        row.time = store.rowTime[static_cast<size_t>(r)];
        RowValues::Record record;
        if (store.rowValues.Find(r, record)) {
            row.message = store.rowValues.Message(record.shape);
            for (const TypedValue& v : store.rowValues.Arguments(record))
                row.arguments.push_back(std::to_string(v.type) + ":" +
                                        std::string(reinterpret_cast<const char*>(v.raw), 8));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Every construct whose decoding a checkpoint can fall into the middle of: a continuation before
// any row, text rows, values of every size, strings (empty, long), nesting up and down, a
// reserved header byte, a continuation right after plain characters.
std::string Constructs(int round) {
    return trace([round] {
        if (round == 0) qt_i32(7);  // the placeholder row
        // Lines of text, a CR LF split over packets among them, and a lone CR.
        for (const char* c = "boot\r\nline\ntwo\r\r\n\nlone\rcr\n"; *c != 0; ++c)
            QUILLTRACE_PUT(*c);
        qt_msg(0x102);
        qt_i32(1000 + round);
        qt_str("a string long enough to span several packets");
        qt_double(2.5 * round);
        qt_msg_open(1);
        qt_msg(2);
        qt_u64(0xFEDCBA9876543210u);
        qt_fix8_8(-2, 0x80);
        qt_msg_open(3);
        qt_i16(-5);
        qt_str("");
        qt_msg_close(4);
        qt_msg_close(1);
        QUILLTRACE_PUT('x');
        qt_i8(-1);  // after plain characters: a row of its own
        QUILLTRACE_PUT(0xCD);
        qt_msg(3);
        qt_float(-0.25f);
    });
}

class SliceDecoding : public testing_support::ExampleMessagesTest {
  protected:
    // Writes the stream as a capture, in packets of the sizes cut gives, a note row after every
    // noteEvery-th packet, with checkpoints as spacing places them.
    std::string Write(const std::string& stream, const std::function<size_t(size_t)>& cut,
                      size_t noteEvery, capture::CheckpointSpacing spacing) {
        const std::string path = dir.file("slices.qscap");
        std::vector<capture::DefinitionFile> kept;
        MessageTable scratch;
        capture::read_definition_file(scratch, dir.file("m.h").c_str(), kept);
        capture::CaptureFile file(spacing);
        std::string reason;
        EXPECT_TRUE(file.Begin(path, reason)) << reason;
        EXPECT_TRUE(file.Definitions({0, kept}, reason));
        size_t packets = 0;
        for (size_t at = 0; at < stream.size(); ++packets) {
            const size_t n = std::min(cut(at), stream.size() - at);
            EXPECT_TRUE(file.Packet(static_cast<uint32_t>(1000 + at),
                                    reinterpret_cast<const uint8_t*>(stream.data() + at), n,
                                    reason));
            at += n;
            if (noteEvery != 0 && packets % noteEvery == noteEvery - 1) {
                EXPECT_TRUE(file.Note(static_cast<uint32_t>(1000 + at), "Port lost", reason));
            }
        }
        EXPECT_TRUE(file.Commit(reason)) << reason;
        return path;
    }

    // The rows of the whole capture, as the viewer's pump makes them when it opens it.
    std::vector<Row> Whole(const std::string& path) {
        RowStore store;
        RecordingListView list;
        DecodingPump pump(store, list);
        MessageTable own;
        std::string reason;
        auto replay = capture::Replay::Open(path, &own, reason);
        EXPECT_TRUE(replay) << reason;
        const PumpInputs inputs{own, config, true};
        capture::ReplayItem item;
        while (replay->Next(item) == capture::Replay::Result::kItem) {
            const auto stamp = static_cast<int32_t>(item.stamp);
            if (item.type == capture::RecordType::kPacket)
                pump.DecodePacket(inputs, reinterpret_cast<const uint8_t*>(item.bytes.data()),
                                  item.bytes.size(), stamp);
            if (item.type == capture::RecordType::kNote)
                pump.AppendNoteRow(inputs, item.bytes, stamp);
        }
        return RowsOf(store);
    }

    // Every slice decoded on its own, in a row of its own, against the whole decode.
    void ExpectSlicesAsWhole(const std::string& path, const capture::CaptureIndex& index,
                             const std::vector<Row>& whole) {
        std::string reason;
        const auto file = capture::CaptureBytes::Open(path, reason);
        ASSERT_TRUE(file) << reason;
        ASSERT_EQ(index.rows, whole.size());
        uint64_t next = 0;
        for (size_t s = 0; s < index.slices.size(); ++s) {
            SCOPED_TRACE("slice " + std::to_string(s));
            const capture::CaptureIndex::Slice& slice = index.slices[s];
            ASSERT_EQ(slice.start.row, next);
            RowStore store;
            ASSERT_TRUE(DecodeSlice(*file, slice, {}, store, reason)) << reason;
            const std::vector<Row> rows = RowsOf(store);
            ASSERT_EQ(rows.size(), slice.rows);
            for (size_t r = 0; r < rows.size(); ++r)
                ASSERT_EQ(rows[r], whole[next + r]) << "row " << next + r;
            next += slice.rows;
        }
        EXPECT_EQ(next, whole.size());
    }

    ConfigRecord config;
};

TEST_F(SliceDecoding, EverySliceGivesTheRowsOfTheWholeDecodeWhereverTheCheckpointFalls) {
    std::string stream;
    for (int round = 0; round < 3; ++round)
        stream += Constructs(round);
    struct Case {
        const char* name;
        std::function<size_t(size_t)> cut;
        size_t noteEvery;
    };
    const Case cases[] = {
        {"a checkpoint after every byte", [](size_t) -> size_t { return 1; }, 0},
        {"packets of 3 bytes, a note row every 7", [](size_t) -> size_t { return 3; }, 7},
        {"packets of ragged sizes, a note row every 5",
         [](size_t at) -> size_t { return 1 + at * 7919 % 23; }, 5},
        {"packets of 64 bytes", [](size_t) -> size_t { return 64; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(stream, c.cut, c.noteEvery, {1, 1});
        const std::vector<Row> whole = Whole(path);
        ASSERT_GT(whole.size(), 30u);
        std::string reason;
        // From the checkpoints the writer put in, and from a pass that places its own.
        const auto index = capture::OpenCaptureIndex(path, reason);
        ASSERT_TRUE(index) << reason;
        EXPECT_EQ(index->source, capture::CaptureIndex::Source::kCheckpoints);
        EXPECT_GT(index->slices.size(), 5u);
        ExpectSlicesAsWhole(path, *index, whole);
        const auto file = capture::CaptureBytes::Open(path, reason);
        const auto passed = capture::IndexByPass(*file, reason, {}, {3, 100});
        ASSERT_TRUE(passed) << reason;
        ExpectSlicesAsWhole(path, *passed, whole);
    }
}

TEST_F(SliceDecoding, AGeneratedTraceOfManySlicesDecodesSliceBySlice) {
    TraceGenerator generator(GeneratorOptions{5, true});
    std::string stream;
    for (uint32_t ms = 0; stream.size() < 400'000; ++ms)
        generator.Next(stream, ms);
    const std::string path =
        Write(stream, [](size_t at) -> size_t { return 1 + at * 31 % 64; }, 0, {500, 1u << 20});
    const std::vector<Row> whole = Whole(path);
    std::string reason;
    const auto index = capture::OpenCaptureIndex(path, reason);
    ASSERT_TRUE(index) << reason;
    EXPECT_GT(index->slices.size(), 5u);
    ExpectSlicesAsWhole(path, *index, whole);
}

}  // namespace
