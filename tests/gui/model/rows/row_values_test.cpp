// SPDX-License-Identifier: MIT
#include "gui/model/rows/row_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "core/wire.h"
#include "gui/model/rows/decoding_pump.h"
#include "gui/model/rows/row_store.h"
#include "tests/gui/model/list/recording_list_view.h"
#include "tests/support/example_messages.h"
#include "tests/support/trace_builder.h"

using testing_support::trace;

namespace {

bool SameValue(const TypedValue& a, const TypedValue& b) {
    return a.type == b.type && std::memcmp(a.raw, b.raw, sizeof a.raw) == 0;
}

class TypedArguments : public testing_support::ExampleMessagesTest {
  protected:
    void Feed(const std::string& bytes, int32_t stamp = 0) {
        const PumpInputs inputs{table, config, true};
        pump.DecodePacket(inputs, reinterpret_cast<const unsigned char*>(bytes.data()),
                          bytes.size(), stamp);
    }
    std::vector<TypedValue> ArgumentsOf(int32_t row) const {
        RowValues::Record record;
        if (!rows.rowValues.Find(row, record)) return {};
        return rows.rowValues.Arguments(record);
    }

    RowStore rows;
    RecordingListView list;
    ConfigRecord config;
    DecodingPump pump{rows, list};
};

// What the firmware header sends for each type, and what the arena gives back: the type code
// and the value read from the raw payload.
TEST_F(TypedArguments, EveryTypeComesBackAsTheFirmwareSentIt) {
    struct Case {
        const char* name;
        std::function<void()> emit;
        uint8_t type;
        std::function<bool(const TypedValue&)> holds;
    };
    const Case cases[] = {
        {"i8", [] { qt_i8(-128); }, wire::kInt8, [](auto& v) { return v.Signed() == -128; }},
        {"u8", [] { qt_u8(255); }, wire::kUInt8, [](auto& v) { return v.Unsigned() == 255; }},
        {"i16", [] { qt_i16(-2); }, wire::kInt16, [](auto& v) { return v.Signed() == -2; }},
        {"u16", [] { qt_u16(0xBEEF); }, wire::kUInt16,
         [](auto& v) { return v.Unsigned() == 0xBEEF; }},
        {"i32", [] { qt_i32(INT32_MIN); }, wire::kInt32,
         [](auto& v) { return v.Signed() == INT32_MIN; }},
        {"u32", [] { qt_u32(0x12345678); }, wire::kUInt32,
         [](auto& v) { return v.Unsigned() == 0x12345678; }},
        {"i64", [] { qt_i64(-1234567890123LL); }, wire::kInt64,
         [](auto& v) { return v.Signed() == -1234567890123LL; }},
        {"u64", [] { qt_u64(UINT64_MAX); }, wire::kUInt64,
         [](auto& v) { return v.Unsigned() == UINT64_MAX; }},
        {"fix8_8", [] { qt_fix8_8(-128, 1); }, wire::kFixed8_8,
         [](auto& v) { return v.Fixed() == -128 + 1 / 256.0; }},
        {"fix16_16", [] { qt_fix16_16(21, 0x9200); }, wire::kReal32,
         [](auto& v) { return v.Fixed() == 21 + 0x9200 / 65536.0; }},
        {"fix32_32", [] { qt_fix32_32(-1, 0x40000000u); }, wire::kReal64,
         [](auto& v) { return v.Fixed() == -0.75; }},
        {"float", [] { qt_float(21.57f); }, wire::kReal32,
         [](auto& v) { return v.Ieee() == static_cast<double>(21.57f); }},
        {"float NaN", [] { qt_float(NAN); }, wire::kReal32,
         [](auto& v) { return std::isnan(v.Ieee()); }},
        {"double", [] { qt_double(-1e300); }, wire::kReal64,
         [](auto& v) { return v.Ieee() == -1e300; }},
        {"message number", [] { qt_msg_cont(0x1234); }, wire::kMessage,
         [](auto& v) { return v.Unsigned() == 0x1234; }},
        {"string", [] { qt_str("ok"); }, wire::kString, [](auto&) { return true; }},
    };
    // Each type alone in a row, then all of them in one row, whole and split into single bytes.
    std::vector<TypedValue> all;
    std::string allBytes = trace([] { qt_msg(3); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rows.Clear();
        pump.Clear();
        Feed(trace([&] {
            qt_msg(0x0102);
            c.emit();
        }));
        const std::vector<TypedValue> arguments = ArgumentsOf(0);
        ASSERT_EQ(arguments.size(), 1u);
        EXPECT_EQ(arguments[0].type, c.type);
        EXPECT_TRUE(c.holds(arguments[0]));
        RowValues::Record record;
        ASSERT_TRUE(rows.rowValues.Find(0, record));
        EXPECT_EQ(rows.rowValues.Message(record.shape), 0x0102);
        all.push_back(arguments[0]);
        allBytes += trace(c.emit);
    }
    for (const bool bytewise : {false, true}) {
        SCOPED_TRACE(bytewise ? "byte by byte" : "whole");
        rows.Clear();
        pump.Clear();
        if (bytewise) {
            for (size_t i = 0; i < allBytes.size(); ++i)
                Feed(allBytes.substr(i, 1), static_cast<int32_t>(i));
        } else {
            Feed(allBytes);
        }
        const std::vector<TypedValue> arguments = ArgumentsOf(0);
        ASSERT_EQ(arguments.size(), all.size());
        for (size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_TRUE(SameValue(arguments[i], all[i]));
            TypedValue one;
            RowValues::Record record;
            ASSERT_TRUE(rows.rowValues.Find(0, record));
            ASSERT_TRUE(rows.rowValues.Argument(record, static_cast<int>(i), one));
            EXPECT_TRUE(SameValue(one, all[i]));
        }
    }
}

TEST_F(TypedArguments, OnlyMessageRowsHaveRecordsAndTheRestCostNothing) {
    // Message rows without arguments have a record of their number alone; text rows, rows that
    // begin with a value or a string and the placeholder row of a leading continuation have
    // none, and an empty string is no argument.
    Feed(trace([] {
        qt_i32(5);  // "[?] 5": no message row
        qt_text("boot\r\n");
        for (int i = 0; i < 1000; ++i) {
            qt_msg(1);
            qt_field_str(QT_CONTINUE, "");
            qt_text("dbg\r\n");
            qt_field_int(QT_NEW_ROW, QT_INT16, i);  // a row that begins with a number
            qt_u8(1);
            qt_field_str(QT_NEW_ROW, "text");
            qt_u8(2);
        }
    }));
    EXPECT_GT(rows.RowCount(), 4000);
    ASSERT_EQ(rows.rowValues.RecordCount(), 1000u);
    RowValues::Cursor cursor = rows.rowValues.Seek(0);
    for (RowValues::Record record; cursor.Get(record); cursor.Next()) {
        EXPECT_EQ(rows.rowValues.Message(record.shape), 1);
        EXPECT_TRUE(rows.rowValues.Arguments(record).empty());
        EXPECT_FALSE(rows.IsTextRow(record.row));
    }
    const size_t before = rows.rowValues.RecordCount();

    // Arguments after plain text belong to a new row, not to the message before it.
    Feed(trace([] {
        qt_msg(2);
        qt_u8(7);
        qt_text("x");
        qt_u8(8);
        qt_msg_open(4);
        qt_u16(9);
    }));
    const int32_t first = rows.RowCount() - 4;
    EXPECT_EQ(ArgumentsOf(first).size(), 1u);
    EXPECT_EQ(ArgumentsOf(first + 1).size(), 0u) << "text row";
    EXPECT_EQ(ArgumentsOf(first + 2).size(), 0u) << "row begun by a continuation after text";
    ASSERT_EQ(ArgumentsOf(first + 3).size(), 1u);
    EXPECT_EQ(ArgumentsOf(first + 3)[0].Unsigned(), 9u);
    EXPECT_EQ(rows.rowValues.RecordCount(), before + 2)
        << "none for the text row and the continuation's row";

    rows.Clear();
    pump.Clear();
    EXPECT_EQ(rows.rowValues.RecordCount(), 0u);
    EXPECT_EQ(rows.rowValues.capacity_bytes(), 0u);
    Feed(trace([] { qt_u8(1); }));  // continues nothing: the placeholder row
    EXPECT_EQ(rows.rowValues.RecordCount(), 0u);
}

// The arena on its own, over many blocks: rows of random values in the argument lists of a few
// dozen kinds of message, each row growing one argument at a time, come back from a lookup by
// row and from a walk in order.
TEST(RowValues, RandomRowsComeBackByRowAndInOrderAcrossBlocks) {
    std::mt19937 random(7);
    std::vector<std::vector<uint8_t>> kinds(30);
    for (auto& types : kinds) {
        types.resize(random() % 20 + (random() % 10 == 0 ? 230 : 0));
        for (uint8_t& type : types)
            type = static_cast<uint8_t>(random() % 13);
    }
    RowValues values;
    std::vector<int32_t> recordRows;
    std::vector<std::vector<TypedValue>> expected;
    int32_t row = 0;
    size_t bytes = 0;
    while (bytes < 3u << 20) {
        row += 1 + static_cast<int32_t>(random() % (random() % 8 == 0 ? 10000 : 3));
        const size_t kind = random() % kinds.size();
        values.OpenRow(row, static_cast<uint16_t>(kind));
        // Mostly whole rows; now and then one cut short by the next row.
        const std::vector<uint8_t>& types = kinds[kind];
        const size_t count = random() % 4 == 0 ? random() % (types.size() + 1) : types.size();
        std::vector<TypedValue> arguments;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t type = types[i];
            TypedValue value;
            value.type = type;
            if (type == wire::kMessage) {
                value.raw[0] = static_cast<uint8_t>(i % 3);  // a label: fixed per kind
            } else if (type != wire::kString) {
                for (int b = 0; b < wire::payload_size(type); ++b)
                    value.raw[b] = static_cast<uint8_t>(random());
            }
            values.Append(value);
            arguments.push_back(value);
            bytes += static_cast<size_t>(wire::payload_size(type));
        }
        if (random() % 5 == 0) values.CloseRow();
        recordRows.push_back(row);
        expected.push_back(arguments);
    }
    ASSERT_EQ(values.RecordCount(), recordRows.size());
    for (size_t i = 0; i < recordRows.size(); ++i) {
        RowValues::Record record;
        ASSERT_TRUE(values.Find(recordRows[i], record)) << i;
        ASSERT_EQ(record.row, recordRows[i]);
        const std::vector<TypedValue> got = values.Arguments(record);
        ASSERT_EQ(got.size(), expected[i].size()) << i;
        for (size_t k = 0; k < got.size(); ++k)
            ASSERT_TRUE(SameValue(got[k], expected[i][k])) << i << " " << k;
        if (i == 0 || recordRows[i - 1] != recordRows[i] - 1) {
            EXPECT_FALSE(values.Find(recordRows[i] - 1, record)) << "a row without a record";
        }
    }
    // The walk from a row between two records starts at the later one.
    size_t i = recordRows.size() / 2;
    RowValues::Cursor cursor = values.Seek(recordRows[i - 1] + 1);
    for (RowValues::Record record; cursor.Get(record); cursor.Next(), ++i)
        ASSERT_EQ(record.row, recordRows[i]);
    EXPECT_EQ(i, recordRows.size());
}

TEST(RowValues, ARowKeepsItsFirstArgumentsWhenItCanTakeNoMore) {
    RowValues values;
    values.OpenRow(0, 1);
    for (int i = 0; i < RowValues::kMaxArguments + 10; ++i)
        values.Append(TypedValue{wire::kUInt8, {static_cast<uint8_t>(i)}});
    RowValues::Record record;
    ASSERT_TRUE(values.Find(0, record));
    const std::vector<TypedValue> kept = values.Arguments(record);
    ASSERT_EQ(kept.size(), static_cast<size_t>(RowValues::kMaxArguments));
    EXPECT_EQ(kept.back().Unsigned(), static_cast<uint64_t>(RowValues::kMaxArguments - 1));

    // Each message number with an argument takes two shapes; past the table's limit a row that
    // needs a new shape keeps nothing, and rows of known shapes still keep theirs.
    const auto last = static_cast<int32_t>(RowValues::kMaxShapes / 2 + 10);
    for (int32_t row = 1; row <= last; ++row) {
        values.OpenRow(row, static_cast<uint16_t>(row));
        values.Append(TypedValue{wire::kUInt8, {1}});
    }
    EXPECT_EQ(values.ShapeCount(), static_cast<size_t>(RowValues::kMaxShapes));
    EXPECT_TRUE(values.Find(100, record));
    EXPECT_FALSE(values.Find(last, record));
    values.OpenRow(last + 1, 100);
    values.Append(TypedValue{wire::kUInt8, {2}});
    EXPECT_TRUE(values.Find(last + 1, record));
}

}  // namespace
