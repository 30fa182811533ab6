// SPDX-License-Identifier: MIT
#include "console/console_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_sink.h"
#include "console/csv_sink.h"
#include "console/json_text.h"
#include "console/jsonl_sink.h"
#include "console/options.h"
#include "console/trace_file_sink.h"
#include "console/trace_printer.h"
#include "core/decoder.h"
#include "core/level_marks.h"
#include "core/msglist.h"
#include "core/value_format.h"
#include "core/wall_time.h"
#include "core/wire.h"
#include "sim/trace_generator.h"
#include "tests/support/example_messages.h"
#include "tests/support/fake_tick.h"
#include "tests/support/process_memory.h"
#include "tests/support/trace_builder.h"

using namespace std::string_literals;

namespace {

using testing_support::trace;

using testing_support::advancing_tick;
using testing_support::fakeNow;
using testing_support::fixed_tick;

// SetWallClock ties this to tick 5000, so a row at tick 6500 shows a wall time 1.5 s later,
// 13:05:11.623Z.
constexpr int64_t kWall = 1766322310123;  // 2025-12-21T13:05:10.123Z at tick 5000

// Adds to the example messages one whose name holds quotes and the single byte 0xBB, so a name too
// has to be escaped on its way into JSON.
class ConsoleRows : public testing_support::ExampleMessagesTest {
  protected:
    void SetUp() override {
        ExampleMessagesTest::SetUp();
        // The result must be exactly 1: the definition line adds one message, id 5, named by the
        // text of its trailing comment.
        ASSERT_EQ(msgread(table, dir.write("q.h", "#define Q 5 // \"Quoted\" \xBB\n").c_str()), 1);
    }

    // Decodes bytes into sink as the console does: the level raised before each read of at
    // most `read` bytes.
    static void decode(const std::string& bytes, DecodeSink& sink, size_t read = 256) {
        // Each call has a decoder of its own, so no decoding state passes from one call to the
        // next. What carries over between calls is held by the sink alone.
        Decoder decoder(kConsoleRules);
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        // Cuts the bytes into reads: 600 bytes at 256 a read become 256, 256 and 88. With a read
        // of 1 each field arrives split.
        for (size_t at = 0; at < bytes.size(); at += read) {
            decoder.RaiseLevelToZero();
            decoder.Decode(p + at, std::min(read, bytes.size() - at), sink);
        }
    }

    // Gives the JSON Lines for a whole trace. The tick starts at 5000, where the wall clock is
    // set, and the expected rows come out one millisecond apart.
    std::string jsonl(const std::string& bytes) {
        fakeNow = 5000;
        JsonLinesSink sink(table, advancing_tick);
        sink.SetWallClock(kWall, 5000);
        decode(bytes, sink);
        // Nothing in the bytes completes the last row, so it is ended here before the text is
        // taken.
        sink.EndRow();
        return sink.Text();
    }
};

struct JsonCase {
    const char* name;
    std::string bytes;
    std::string json;
};

TEST_F(ConsoleRows, JsonLinesHoldEachRowWithItsTypedArguments) {
    // The wall times of the first and second rows, kWall and one millisecond later. Later rows
    // spell theirs out in the expected text.
    const std::string w0 = "\"wall\":\"2025-12-21T13:05:10.123Z\"";
    const std::string w1 = "\"wall\":\"2025-12-21T13:05:10.124Z\"";
    const JsonCase cases[] = {
        {"a message with an argument", trace([] {
             qt_msg(0x102);
             qt_i32(1000);
         }),
         "{\"t\":0.000," + w0 +
             ",\"level\":1,\"id\":258,\"name\":\"Temperature\",\"args\":[{\"type\":\"i32\","
             "\"value\":1000}],\"text\":\"Temperature 1000\"}\n"},
        {"every integer width at its extremes", trace([] {
             qt_msg(1);
             qt_i8(-128);
             // The text form shows unsigned values in hex and signed ones in decimal, while the
             // JSON value is decimal for both: 255 here is "ff" in the text and 255 in the value.
             qt_u8(255);
             qt_i16(-32768);
             qt_u16(65535);
             qt_i32(INT32_MIN);
             qt_u32(UINT32_MAX);
             qt_i64(INT64_MIN);
             qt_u64(UINT64_MAX);
         }),
         "{\"t\":0.000," + w0 +
             ",\"level\":1,\"id\":1,\"name\":\"Alpha\",\"args\":[{\"type\":\"i8\",\"value\":-128},"
             "{\"type\":\"u8\",\"value\":255},{\"type\":\"i16\",\"value\":-32768},{\"type\":"
             "\"u16\","
             "\"value\":65535},{\"type\":\"i32\",\"value\":-2147483648},{\"type\":\"u32\","
             "\"value\":"
             "4294967295},{\"type\":\"i64\",\"value\":-9223372036854775808},{\"type\":\"u64\","
             "\"value\":18446744073709551615}],\"text\":\"Alpha -128 ff -32768 ffff -2147483648 "
             "ffffffff -9223372036854775808 ffffffffffffffff\"}\n"},
        {"reals and fixed point as sent", trace([] {
             qt_msg(1);
             // The JSON value has the digits needed for the number, -0.1, where the text has six
             // decimals, -0.100000.
             qt_float(21.57439f);
             qt_double(-0.1);
             // The whole part is signed and the fraction is added to it: -2 + 0x80/256 = -1.5.
             qt_fix8_8(-2, 0x80);
             // JSON has no number for NaN, so the value is null while the text still says "nan".
             qt_float(std::numeric_limits<float>::quiet_NaN());
         }),
         "{\"t\":0.000," + w0 +
             ",\"level\":1,\"id\":1,\"name\":\"Alpha\",\"args\":[{\"type\":\"f32\",\"value\":"
             "21.57439},{\"type\":\"f64\",\"value\":-0.1},{\"type\":\"fix8_8\",\"value\":-1.5},"
             "{\"type\":\"f32\",\"value\":null}],\"text\":\"Alpha 21.574390 -0.100000 "
             "-1.500000 nan\"}\n"},
        {"an empty string is an argument that shows nothing", trace([] {
             qt_msg(1);
             // The string stays in the arguments, but adds neither characters nor a second space
             // to the text: "Alpha 1".
             qt_str("");
             qt_u8(1);
             qt_field_str(QT_NEW_ROW, "");  // starts nothing
         }),
         "{\"t\":0.000," + w0 +
             ",\"level\":1,\"id\":1,\"name\":\"Alpha\",\"args\":[{\"type\":\"str\",\"value\":"
             "\"\"},{\"type\":\"u8\",\"value\":1}],\"text\":\"Alpha 1\"}\n"},
        {"strings, texts and names as valid JSON", trace([] {
             // Message 5 is the one SetUp adds, with quotes and 0xBB in its name.
             qt_msg(5);
             qt_str("tab\there \"q\" \\ \xC3\xA9 \xBB\x01");
             // 0x7777 is 30583, an id without a name in the table: the name is null and the text
             // falls back to "msg id 30583".
             qt_msg_cont(0x7777);
         }),
         "{\"t\":0.000," + w0 +
             ",\"level\":1,\"id\":5,\"name\":\"\\\"Quoted\\\" \\u00bb\",\"args\":[{\"type\":"
             "\"str\",\"value\":\"tab\\there \\\"q\\\" \\\\ \xC3\xA9 \\u00bb\\u0001\"},{\"type\":"
             "\"msg\",\"value\":30583,\"name\":null}],\"text\":\"\\\"Quoted\\\" \\u00bb "
             "tab\\there \\\"q\\\" \\\\ \xC3\xA9 \\u00bb\\u0001 msg id 30583\"}\n"},
        {"an unknown message, plain text, nesting", trace([] {
             // The id is unsigned in the JSON, 32769, but the text form's "msg id" reads the same
             // 16 bits as signed: 32769 - 65536 = -32767.
             qt_msg_open(0x8001);
             // A plain text row has no level, id or arguments, and its CR LF is left out of the
             // text.
             qt_text("boot ok\r\n");
             // The closing message still belongs to the block, so its row has level 2; the message
             // after it is back at level 1.
             qt_msg_close(2);
             qt_msg(1);
         }),
         "{\"t\":0.000," + w0 +
             ",\"level\":1,\"id\":32769,\"name\":null,\"args\":[],\"text\":\"msg id -32767\"}\n"
             "{\"t\":0.001," +
             w1 +
             ",\"text\":\"boot ok\"}\n"
             "{\"t\":0.002,\"wall\":\"2025-12-21T13:05:10.125Z\",\"level\":2,\"id\":2,\"name\":"
             "\"Beta\",\"args\":[],\"text\":\"Beta\"}\n"
             "{\"t\":0.003,\"wall\":\"2025-12-21T13:05:10.126Z\",\"level\":1,\"id\":1,\"name\":"
             "\"Alpha\",\"args\":[],\"text\":\"Alpha\"}\n"},
        {"a row that starts with a value, then a reserved byte", "\xC5\x01\x00\x00\x00\xFD"s,
         "{\"t\":0.000," + w0 +
             ",\"level\":1,\"args\":[{\"type\":\"u32\",\"value\":1}],\"text\":\"1\\u00fd\"}\n"},
        {"a continuation with nothing to continue", trace([] { qt_u8(7); }),
         "{\"t\":0.000," + w0 +
             ",\"level\":1,\"args\":[{\"type\":\"u8\",\"value\":7}],\"text\":\"7\"}\n"},
    };
    for (const JsonCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jsonl(c.bytes), c.json);
    }
}

// The text form rebuilt from the rows: a line end before the first, then per row its time
// and level marks, its text and its line end.
std::string text_from_rows(const std::vector<ConsoleRow>& rows) {
    std::string out = "\n";
    for (const ConsoleRow& row : rows) {
        // Only message rows have a time column and level marks; a text row is its bare text.
        if (row.kind == ConsoleRow::Kind::kMessage) {
            char time[32];
            // The row's time is in milliseconds: 1500 gives "  1.500: " and 3601502 gives
            // "3601.502: ", where the seconds outgrow their three places. The largest 32-bit time
            // takes 13 characters, well within the buffer.
            std::snprintf(time, sizeof time, "%3u.%03u: ", row.time / 1000, row.time % 1000);
            out += time;
            append_level_marks(out, row.level, " - ");
        }
        out += row.text;
        out += '\n';
    }
    return out;
}

TEST_F(ConsoleRows, RowsAreTheLinesOfTheTextForm) {
    // The simulator's trace, numbered and plain, with every kind of row it sends; each read
    // of 256 bytes has a tick of its own, as the console gives it.
    for (bool numbered : {false, true}) {
        SCOPED_TRACE(numbered);
        TraceGenerator generator({3, numbered});
        std::string bytes;
        // Stops at the first step that reaches 1 MiB, so the trace may run a little past it. The
        // generator's clock moves 3 ms a step.
        for (uint32_t ms = 0; bytes.size() < (1u << 20); ms += 3)
            generator.Next(bytes, ms);
        MessageTable sim;
        ASSERT_GT(msgread(sim, QUILLSCOPE_SOURCE_DIR "/sim/sim_messages.h"), 0);

        ConsoleSink text(sim, fixed_tick);
        ConsoleRowSink rows(sim, fixed_tick);
        std::vector<ConsoleRow> seen;
        // Returning true keeps the rows coming; false would stop the sink.
        rows.SetObserver([&](const ConsoleRow& row) {
            seen.push_back(row);
            return true;
        });
        // One decoder for each sink: a field cut by the end of a read is finished in the next one,
        // so a decoder shared by both would be fed every byte twice.
        Decoder textDecoder(kConsoleRules), rowDecoder(kConsoleRules);
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
        for (size_t at = 0; at < bytes.size(); at += 256) {
            // Set before both decoders run, so both sinks see the same tick. Reads of 256 bytes
            // end up 2 or 3 ms apart, as 256 / 97 is about 2.6.
            fakeNow = 1000 + static_cast<uint32_t>(at / 97);
            const size_t n = std::min<size_t>(256, bytes.size() - at);
            textDecoder.RaiseLevelToZero();
            rowDecoder.RaiseLevelToZero();
            textDecoder.Decode(p + at, n, text);
            rowDecoder.Decode(p + at, n, rows);
        }
        // Completes the last row on both sides: the observer gets it, and the text form gets the
        // line end that text_from_rows adds to each row.
        rows.EndRow();
        text.EndRow();
        // Keeps the comparison below from passing on a nearly empty trace: over 50000 rows in 1
        // MiB is about 21 bytes or less per row.
        EXPECT_GT(seen.size(), 50000u);
        EXPECT_EQ(text_from_rows(seen), text.Text());
    }
}

TEST_F(ConsoleRows, TraceFormatIsATraceFile) {
    fakeNow = 5000;
    TraceFileSink sink(table, advancing_tick);
    decode(trace([] {
               qt_msg_open(0x102);
               qt_i16(-5);
               qt_msg(1);
               // A trace file row is one line: the line feed in the string becomes the byte 0xB6.
               // The quotes inside are written as they are, not doubled as in CSV.
               qt_str("  a, \"b\"\nc");
               // Plain text has no level of its own in the rows, yet the Level column must hold
               // something: it is 1 here, though the block is still open.
               qt_text("dbg\r\n");
               qt_msg_close(2);
           }),
           sink);
    sink.EndRow();
    // The literal is split after \xB6 because the c that follows is a hex digit and would be taken
    // into the escape.
    EXPECT_EQ(sink.Text(),
              "Timestamp,Level,Message\r\n"
              "0.000,1,\"Temperature -5\"\r\n"
              "0.001,2,\"Alpha   a, \"b\"\xB6"
              "c\"\r\n"
              "0.002,1,\"dbg\"\r\n"
              "0.003,2,\"Beta\"\r\n");
}

TEST_F(ConsoleRows, AStoppingObserverEndsTheTextWithItsRow) {
    const std::string bytes = trace([] {
        qt_msg(1);
        qt_u8(1);
        qt_text("boot ok\r\n");
        qt_msg(2);
        qt_u8(2);
    });
    // With 256 the whole trace is one read, so the sink has to stop in the middle of a Decode
    // call; with 1 it is still handed bytes in later calls, after it has stopped.
    for (size_t read : {size_t{1}, size_t{256}}) {
        SCOPED_TRACE(read);
        fakeNow = 5000;
        ConsoleSink text(table, advancing_tick);
        int count = 0;
        // True for the first row and false for the second, which asks the sink to stop there.
        text.SetObserver([&](const ConsoleRow&) { return ++count < 2; });
        decode(bytes, text, read);
        EXPECT_TRUE(text.Stopped());
        // A count of 3 would mean the observer was called again after it had returned false.
        EXPECT_EQ(count, 2);
        // The row that stopped the sink is kept whole, with its line end, and nothing of "Beta 2"
        // follows.
        EXPECT_EQ(text.Text(), "\n  0.000: Alpha 1\nboot ok\n");
    }
}

TEST_F(ConsoleRows, TextTimeColumnInEachStyle) {
    const std::string message = trace([] { qt_msg(1); });
    struct Case {
        TimeStyle style;
        bool wallKnown;
        std::string text;
    };
    const Case cases[] = {
        {TimeStyle::kRelative, true, "\n  0.000: Alpha\n  1.500: Alpha\n3601.502: Alpha"},
        {TimeStyle::kDelta, true, "\n  0.000: Alpha\n  1.500: Alpha\n3600.002: Alpha"},
        {TimeStyle::kWall, true,
         "\n2025-12-21T13:05:10.123Z: Alpha\n2025-12-21T13:05:11.623Z: Alpha\n"
         "2025-12-21T14:05:11.625Z: Alpha"},
        {TimeStyle::kWall, false, "\n  0.000: Alpha\n  1.500: Alpha\n3601.502: Alpha"},
        // The time of day where the machine was an hour and a half east of UTC.
        {TimeStyle::kLocal, true,
         "\n14:35:10.123: Alpha\n14:35:11.623: Alpha\n15:35:11.625: Alpha"},
        {TimeStyle::kLocal, false, "\n  0.000: Alpha\n  1.500: Alpha\n3601.502: Alpha"},
    };
    for (const Case& c : cases) {
        ConsoleSink sink(table, fixed_tick);
        sink.SetTimeStyle(c.style);
        // The last argument is the local offset in seconds: 5400 turns 13:05:10 UTC into 14:35:10.
        // Without this call the wall and local styles fall back to the relative time.
        if (c.wallKnown) sink.SetWallClock(kWall, 5000, 5400);
        // Relative times are 0, 1500 and 3601502 ms after the first row. The delta style counts
        // from the row before, so the third shows 3606502 - 6500 = 3600.002 s.
        for (uint32_t tick : {5000u, 6500u, 3606502u}) {
            fakeNow = tick;
            decode(message, sink);
        }
        // No EndRow comes before this, so the last line has no line end in any expected text.
        EXPECT_EQ(sink.Text(), c.text);
    }
}

// A pause completes the row in every form alike: a value that comes after it, and plain text
// after it, stand in rows (and lines) of their own.
TEST_F(ConsoleRows, APauseEndsTheRowInEveryForm) {
    // Without pauses these would join: the 7 would be an argument of Alpha, and "dbg: a" and "b"
    // one text row.
    const std::string parts[] = {trace([] { qt_msg(1); }), trace([] { qt_u8(7); }), "dbg: a",
                                 "b\r\n", trace([] { qt_msg(2); })};
    ConsoleSink text(table, fixed_tick);
    JsonLinesSink json(table, fixed_tick);
    std::vector<std::string> texts;
    json.SetObserver([&](const ConsoleRow& row) {
        texts.push_back(row.text);
        return true;
    });
    fakeNow = 5000;
    for (const std::string& part : parts) {
        decode(part, text);
        decode(part, json);
        // Ending the row stands for the pause. Both sinks must get it at the same place, or their
        // rows would differ.
        text.EndRow();
        json.EndRow();
        // Each part comes 300 ms after the one before, so Beta, the fifth, is at 4 * 300 = 1200
        // ms. The text rows between show no time.
        fakeNow += 300;
    }
    EXPECT_EQ(text.Text(), "\n  0.000: Alpha\n  0.300: 7\ndbg: a\nb\n  1.200: Beta\n");
    EXPECT_EQ(texts, (std::vector<std::string>{"Alpha", "7", "dbg: a", "b", "Beta"}));
}

// A line feed ends its text row in every form, so each printed line is a row of its own,
// whatever the reads; the line end is no text of the row, a lone CR is.
TEST_F(ConsoleRows, EachPrintedLineIsATextRowOfItsOwn) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> rows;
        const char* text;  // the text form
    } cases[] = {
        {"two banner lines",
         "boot banner line 1\r\nboot banner line 2\r\n",
         {"boot banner line 1", "boot banner line 2"},
         "\nboot banner line 1\nboot banner line 2\n"},
        {"two dbg lines and the start of a third",
         "dbg: a\ndbg: b\ndbg",
         {"dbg: a", "dbg: b", "dbg"},
         "\ndbg: a\ndbg: b\ndbg\n"},
        {"a lone CR stays text", "50%\r60%\r\n", {"50%\r60%"}, "\n50%\r60%\n"},
        {"a lone CR, then a CR LF", "a\r\r\n", {"a\r"}, "\na\r\n"},
        {"a CR at the end of the trace", "a\r", {"a\r"}, "\na\r\n"},
        {"a CR before a field", "a\r\xCC\x01\x00"s, {"a\r", "Alpha"}, "\na\r\n  0.000: Alpha\n"},
        {"an empty line", "a\n\nb\n", {"a", "", "b"}, "\na\n\nb\n"},
        {"a line feed after a message",
         "\xCC\x01\x00\nx"s,
         {"Alpha", "", "x"},
         "\n  0.000: Alpha\n\nx\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With reads of one byte a CR and its LF come in separate calls, so whether the CR belongs
        // to a line end is not known until more arrives.
        for (const size_t read : {size_t{1}, size_t{256}}) {
            SCOPED_TRACE(read);
            ConsoleSink text(table, fixed_tick);
            std::vector<std::string> rows;
            text.SetObserver([&](const ConsoleRow& row) {
                rows.push_back(row.text);
                return true;
            });
            decode(c.bytes, text, read);
            // For a trace that ends in a CR this settles that no LF follows, so the CR is part of
            // the row's text.
            text.EndRow();
            EXPECT_EQ(rows, c.rows);
            EXPECT_EQ(text.Text(), c.text);
        }
    }
}

TEST_F(ConsoleRows, DisplayOptionsShowValuesAsTheDesktopViewerCan) {
    const std::string bytes = trace([] {
        qt_msg(1);
        qt_u8(0xFE);
        qt_u32(0x12345678);
        // Signed values read the same under both settings; only the unsigned and the fixed point
        // ones change.
        qt_i8(-3);
        // As fixed point this is -1 + 0x8000/65536 = -0.5. The same four bytes read as a float are
        // 0x8000FFFF, a tiny negative number that the text rounds to -0.000000.
        qt_fix16_16(-1, 0x8000);
        // As fixed point, -1 + 0x40000000/2^32 = -0.75. Read as a double the bytes are
        // 0x40000000FFFFFFFF, just above 2.
        qt_fix32_32(-1, 0x40000000);
    });
    struct Case {
        ConsoleFormats formats;
        const char* text;
        const char* args;
    } const cases[] = {
        // The same payloads read as IEEE reals.
        {{},
         "Alpha fe 12345678 -3 -0.000000 2.000002",
         R"([{"type":"u8","value":254},{"type":"u32","value":305419896},{"type":"i8","value":-3},)"
         R"({"type":"f32","value":-9.1834e-41},{"type":"f64","value":2.0000019073486324}])"},
        {{true, true, true},
         "Alpha 254 305419896 -3 -0.500000 -0.750000",
         R"([{"type":"u8","value":254},{"type":"u32","value":305419896},{"type":"i8","value":-3},)"
         R"({"type":"fix16_16","value":-0.5},{"type":"fix32_32","value":-0.75}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonLinesSink json(table, fixed_tick);
        json.SetFormats(c.formats);
        decode(bytes, json);
        json.EndRow();
        // The expected arguments run to the closing bracket and the text below to its closing
        // quote, so an extra value at the end would fail too.
        EXPECT_NE(json.Text().find(std::string("\"args\":") + c.args), std::string::npos)
            << json.Text();
        EXPECT_NE(json.Text().find(std::string("\"text\":\"") + c.text + "\""), std::string::npos)
            << json.Text();
    }
}

// Every 8:8 payload reads as the desktop viewer and the firmware header read it: the console's
// text, the desktop viewer's text and the JSON value agree.
TEST_F(ConsoleRows, EveryFixed8_8PayloadHasOneValueInEveryViewer) {
    std::string bytes;
    for (unsigned payload = 0; payload < 65536; ++payload) {
        bytes += trace([] { qt_msg(1); });
        // The field is put together by hand so that the payload can take every 16-bit value. The
        // low byte goes first and is the whole part; the high byte is the fraction.
        bytes += static_cast<char>(wire::header(wire::kContinue, wire::kFixed8_8));
        bytes += static_cast<char>(payload & 0xFF);
        bytes += static_cast<char>(payload >> 8);
    }
    JsonLinesSink json(table, fixed_tick);
    std::vector<ConsoleRow> rows;
    json.SetObserver([&](const ConsoleRow& row) {
        rows.push_back(row);
        return true;
    });
    // Each payload takes 6 bytes, three for the message and three for the value, so reads of 4096
    // bytes also cut some fields in two.
    decode(bytes, json, 4096);
    json.EndRow();
    // One row per payload, in order, is what lets the loop below use the payload as the index of
    // its row and its JSON line.
    ASSERT_EQ(rows.size(), 65536u);
    std::istringstream lines(json.Text());
    std::string line;
    int disagreements = 0;
    for (unsigned payload = 0; payload < 65536 && std::getline(lines, line); ++payload) {
        const uint8_t raw[2] = {static_cast<uint8_t>(payload & 0xFF),
                                static_cast<uint8_t>(payload >> 8)};
        std::string viewer;
        format_viewer_value(wire::kFixed8_8, raw, ViewerFormats{}, table, viewer);
        // Drops the message name and the space after it, leaving the value as the console prints
        // it.
        const std::string consoleText = rows[payload].text.substr(std::strlen("Alpha "));
        // The 8 is the length of "value": with its quotes and colon. The conversion then stops by
        // itself at the brace after the number.
        const size_t at = line.find("\"value\":") + 8;
        const double value = std::strtod(line.c_str() + at, nullptr);
        char printed[64];
        std::snprintf(printed, sizeof printed, "%f", value);
        // The whole part is signed and the fraction always added: bytes FE 80 give -2 + 128/256 =
        // -1.5.
        const double expected = static_cast<int8_t>(raw[0]) + raw[1] / 256.0;
        // Comparing the doubles exactly is sound, as every multiple of 1/256 in this range is
        // exact in binary. It also checks digits the texts lose: 1/256 is 0.00390625 but prints as
        // 0.003906.
        if (consoleText != viewer || printed != viewer || value != expected) {
            // Reports the first four in full and only counts the rest, so a general failure does
            // not print 65536 messages.
            if (++disagreements < 5)
                ADD_FAILURE() << payload << ": console " << consoleText << ", viewer " << viewer
                              << ", json " << value;
        }
    }
    EXPECT_EQ(disagreements, 0);
}

TEST(JsonText, BytesBecomeAValidJsonString) {
    // Valid UTF-8 passes unchanged, as do the slash and 0x7F. Each byte of an invalid sequence is
    // escaped on its own as the character with that number, so no byte is dropped. The last case
    // gives its length because it holds a zero byte.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"\"\\/", "\"\\\"\\\\/\""},
        {"\b\f\n\r\t\x01\x1F\x7F", "\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7F\""},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        {"\xBB \xB6 \xFF \x80", "\"\\u00bb \\u00b6 \\u00ff \\u0080\""},
        {"\xC0\xAF", "\"\\u00c0\\u00af\""},                        // overlong
        {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},             // a surrogate
        {"\xF4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},  // above U+10FFFF
        {"\xE2\x82", "\"\\u00e2\\u0082\""},                        // cut short
        {std::string("a\0b", 3), "\"a\\u0000b\""},
    };
    for (const auto& [bytes, json] : cases) {
        std::string out;
        append_json_string(bytes, out);
        EXPECT_EQ(out, json);
    }
}

// Escaping is found eight bytes at a time: each byte that needs it is found at every place
// of a longer run of plain ones, and the runs around it come out whole.
TEST(JsonText, AnEscapeIsFoundAtEveryPlaceOfALongString) {
    // The last entry is the contrary case: a valid two-byte character that must be passed over
    // without an escape.
    const std::pair<std::string, std::string> escapes[] = {
        {"\"", "\\\""},      {"\\", "\\\\"},      {"\n", "\\n"},
        {"\x01", "\\u0001"}, {"\xBB", "\\u00bb"}, {"\xC3\xA9", "\xC3\xA9"}};
    for (const auto& [byte, escaped] : escapes) {
        // Nineteen plain characters surround the byte, so it falls at each place of the first two
        // groups of eight and of the shorter rest.
        for (size_t at = 0; at <= 19; ++at) {
            SCOPED_TRACE(testing::Message() << escaped << " at " << at);
            const std::string before(at, 'a'), after(19 - at, 'z');
            std::string out;
            append_json_string(before + byte + after, out);
            EXPECT_EQ(out, "\"" + before + escaped + after + "\"");
        }
    }
}

TEST(CsvField, QuotesAndDoubledQuotesAreFoundAtEveryPlaceOfALongField) {
    for (size_t at = 0; at <= 19; ++at) {
        SCOPED_TRACE(at);
        const std::string before(at, 'a'), after(19 - at, 'z');
        // A comma, a line feed or a quote puts the field in quotes, and only the quote is doubled.
        // The plain dash needs neither, and the lone byte 0xBB is turned into UTF-8, C2 BB,
        // without quotes.
        const std::pair<std::string, std::string> cases[] = {
            {before + "-" + after, before + "-" + after},
            {before + "," + after, "\"" + before + "," + after + "\""},
            {before + "\n" + after, "\"" + before + "\n" + after + "\""},
            {before + "\"" + after, "\"" + before + "\"\"" + after + "\""},
            {before + "\xBB" + after, before + "\xC2\xBB" + after},
        };
        for (const auto& [field, csv] : cases) {
            std::string out;
            append_csv_field(field, out);
            EXPECT_EQ(out, csv);
        }
    }
}

TEST(WallTime, TheRowsWriterGivesTheIso8601TextAcrossDays) {
    const int64_t day = 24 * 3600 * 1000;
    // The order matters, as one writer takes them all: a time in the same day as the last, the
    // last millisecond of a day and the first of the next, a step back to an earlier day, and
    // times before 1970, where the day must be rounded down and not toward zero.
    const int64_t times[] = {0,
                             -1,
                             1766322310123,
                             1766322310124,
                             1766361599999,
                             1766361600000,
                             1766322310123,
                             951782400000,
                             -day,
                             -day - 1,
                             253402300799999};
    Iso8601UtcWriter writer;
    for (const int64_t ms : times) {
        SCOPED_TRACE(ms);
        // The "x" shows that the writer appends to what is there and does not replace it.
        std::string expected, out = "x";
        // The expected text comes from the plain function, which the next test holds to fixed
        // strings.
        append_iso8601_utc(ms, expected);
        writer.Append(ms, out);
        EXPECT_EQ(out, "x" + expected);
    }
}

TEST(WallTime, Iso8601InUtcWithMilliseconds) {
    // Covers the epoch and the millisecond before it, the leap day of 2000, and the last
    // millisecond of a four-digit year.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
        {951782400000, "2000-02-29T00:00:00.000Z"},
        {1766322310123, "2025-12-21T13:05:10.123Z"},
        {253402300799999, "9999-12-31T23:59:59.999Z"},
    };
    for (const auto& [ms, text] : cases) {
        std::string out;
        append_iso8601_utc(ms, out);
        EXPECT_EQ(out, text);
    }
}

}  // namespace

namespace {

// One message followed by what never ends it: continuation fields, a string without its zero
// byte, plain characters. The row sink hands it on in pieces of a bounded size, each piece after
// the first marked continued with the row's time and level, and nothing is lost: the pieces
// put together are the text form's line.
TEST_F(ConsoleRows, ARowThatNeverEndsIsHandedOnInBoundedPieces) {
    constexpr size_t kWire = 3u << 20;
    // The opening message makes a row of its own at level 0. The second message is then at level
    // 1, and it is the one the fields continue.
    std::string fields = trace([] {
        qt_msg_open(1);
        qt_msg(2);
    });
    while (fields.size() < kWire)
        fields += trace([] { qt_u8(7); });
    std::string string = trace([] {
        qt_msg(1);
        qt_str("");
    });
    // The empty string is sent as a header and its zero byte; without that byte the characters
    // appended next are its content.
    string.pop_back();  // no zero byte: the string goes on
    string.append(kWire, 's');
    const std::string plain(kWire, 'p');
    const struct {
        const char* what;
        const std::string& bytes;
        ConsoleRow::Kind kind;
        size_t first;  // the row that never ends: after the one that opens its block
    } cases[] = {
        {"continuation fields", fields, ConsoleRow::Kind::kMessage, 1},
        {"an endless string", string, ConsoleRow::Kind::kMessage, 0},
        {"endless plain characters", plain, ConsoleRow::Kind::kText, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakeNow = 7000;
        ConsoleSink text(table, fixed_tick);
        JsonLinesSink rows(table, fixed_tick);
        std::vector<ConsoleRow> seen;
        size_t largest = 0;
        rows.SetObserver([&](const ConsoleRow& row) {
            // Weighs each row as twice its text plus its fields, the figure held against
            // kMaxRowBytes below.
            largest = std::max(largest, 2 * row.text.size() + row.fields.size() * sizeof(RowField));
            seen.push_back(row);
            return true;
        });
        decode(c.bytes, text);
        decode(c.bytes, rows);
        rows.EndRow();
        // At least the first piece and two continued ones, so that a cut after a cut is tested as
        // well.
        ASSERT_GE(seen.size(), c.first + 3);
        EXPECT_LE(largest, ConsoleRowSink::kMaxRowBytes + 512);
        const ConsoleRow& row = seen[c.first];
        EXPECT_FALSE(row.continued);
        // The index is also the level here: the fields' row is at 1 inside its block, and the
        // other two rows are at 0.
        EXPECT_EQ(row.level, static_cast<int32_t>(c.first));
        std::string joined =
            text_from_rows(std::vector<ConsoleRow>(seen.begin(), seen.begin() + c.first + 1));
        joined.pop_back();  // the text form's line goes on across the cut
        for (size_t i = c.first + 1; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(seen[i].continued);
            EXPECT_EQ(seen[i].kind, c.kind);
            EXPECT_EQ(seen[i].time, row.time);
            EXPECT_EQ(seen[i].level, row.level);
            // Later pieces add their text only; a time column or a separator repeated at a cut
            // would show up in the comparison.
            joined += seen[i].text;
        }
        // The text sink has not had its row ended, so its line has no line end, which matches the
        // one taken off above.
        EXPECT_EQ(joined, text.Text());
        // The JSON Lines: one line per piece, the later ones marked.
        size_t lines = 0, marked = 0;
        // Steps from one line start to the next. Each line ends in a line feed, so the position
        // lands on the size after the last one.
        for (size_t at = 0; at < rows.Text().size(); at = rows.Text().find('\n', at) + 1) {
            ++lines;
            // The mark has to come right after the time, at the line's first comma; 17 is its
            // length in characters.
            marked +=
                rows.Text().compare(rows.Text().find(',', at), 17, ",\"continued\":true") == 0;
        }
        EXPECT_EQ(lines, seen.size());
        // The pieces without a mark are the first one and any row before it: for the fields, that
        // is all but two.
        EXPECT_EQ(marked, seen.size() - 1 - c.first);
    }
}

}  // namespace

namespace {

// The console's memory with a row that never ends, in every form and with a watcher of the
// text form: flat. (Each form kept the whole row until a pause that never came: gigabytes.)
TEST_F(ConsoleRows, MemoryStaysFlatWhileARowNeverEnds) {
    // 2048 fields of two bytes each, so a read is 4 KiB.
    std::string piece;
    for (int i = 0; i < 2048; ++i)
        piece += trace([] { qt_u8(7); });
    const std::string start = trace([] { qt_msg(2); });
    const struct {
        const char* what;
        OutputFormat format;
        bool watched;
    } cases[] = {
        {"jsonl", OutputFormat::kJsonl, false},
        {"csv", OutputFormat::kCsv, false},
        {"text with --fail-on", OutputFormat::kText, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CommandLine args;
        args.format = c.format;
        // The pattern is not found in this row, so the watcher has to go on looking through it to
        // the end.
        if (c.watched) args.failOn = {"never"};
        TracePrinter printer(table, args);
        std::string bad;
        ASSERT_TRUE(printer.Compile(bad)) << bad;
        printer.Decode(reinterpret_cast<const uint8_t*>(start.data()), start.size(), 1000);
        // Taken once the printer is set up and the row has begun, so only growth from the endless
        // row is counted.
        const long before = status_kib("VmRSS:");
        // 16 MiB of fields, read after read without a pause: 8 M fields in one row.
        for (int read = 0; read < 4096; ++read) {
            // The tick moves 1 ms a read, so time passes without a gap between reads.
            printer.Decode(reinterpret_cast<const uint8_t*>(piece.data()), piece.size(),
                           1000 + static_cast<uint32_t>(read));
            printer.Text().clear();  // written out, as the console does after each read
        }
        // Keeping the 8 M fields at even 8 bytes each would take 64 MiB, twice what is allowed
        // here.
        EXPECT_LT(status_kib("VmRSS:") - before, 32 * 1024) << "KiB";
        // Had the watcher ended the trace early, the flat memory would prove nothing.
        EXPECT_EQ(printer.Ended(), TraceEnd::kNone);
    }
}

}  // namespace
