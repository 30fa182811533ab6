// SPDX-License-Identifier: MIT
#include "gui/model/files/trace_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "config/config_store.h"
#include "console/trace_file_sink.h"
#include "core/decoder.h"
#include "core/msglist.h"
#include "gui/model/files/dialog_folders.h"
#include "gui/model/rows/decoding_pump.h"
#include "gui/model/rows/row_store.h"
#include "tests/gui/model/list/recording_list_view.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_builder.h"

using namespace std::string_literals;
using testing_support::TempDir;

namespace {

// Checks the trace file format from both sides: SaveTraceFile writes the rows of a RowStore as
// lines of time, level and quoted message, and TraceFileParser and TraceFileReader turn such lines
// back into rows. store_of fills a store from Row values, rows_of reads one back and parse runs
// the parser over bytes, so tests compare plain lists of milliseconds and text. A parser needs
// Finish after its last Feed, because the last line may have no line end; a reader needs a
// successful Open before ReadInto. The saving tests then make writes fail and check that the
// former file is still whole.
struct Row {
    int32_t time;
    std::string text;
    bool operator==(const Row&) const = default;
};

// Found by gtest through the type's namespace when a comparison fails. PrintToString escapes CR
// and other unprintable bytes, which would otherwise garble the message.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.time << " \"" << testing::PrintToString(row.text) << "\"";
}

// In the file the level is one more than the number of markers: indent(2) is written as level 3.
std::string indent(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += levelIndent;
    return text;
}

RowStore store_of(const std::vector<Row>& rows) {
    RowStore store;
    for (const Row& row : rows)
        store.AppendRow(row.text, row.time);
    return store;
}

// rowTime and rowText run in parallel, so one index gives both halves of a row.
std::vector<Row> rows_of(const RowStore& store) {
    std::vector<Row> rows;
    for (size_t i = 0; i < store.rowText.size(); ++i)
        rows.push_back({store.rowTime[i], store.rowText.text(i)});
    return rows;
}

// A piece of 0 stands for the whole input in one Feed. The empty filter lists every row, so the
// parser's two counts must both equal the number of rows in the store.
std::vector<Row> parse(std::string_view bytes, size_t piece = 0) {
    RowStore store;
    TraceFileParser parser(store, {});
    if (piece == 0) piece = bytes.size() + 1;
    for (size_t at = 0; at < bytes.size(); at += piece)
        parser.Feed(bytes.substr(at, piece));
    parser.Finish();
    EXPECT_EQ(parser.RowsAdded(), store.RowCount());
    EXPECT_EQ(parser.RowsListed(), store.RowCount());
    return rows_of(store);
}

// Splits at CR LF only, so a lone CR or LF written by mistake stays visible inside a line. The
// position must end up at the file size, which proves that the last line is closed too.
std::vector<std::string> lines_of(const std::string& file) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = file.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(file.substr(at, end - at));
    EXPECT_EQ(at, file.size()) << "the file must end with CR LF";
    return lines;
}

TEST(TraceFileWriter, EmptyTraceGivesTheHeaderOnly) {
    TempDir dir;
    const std::string path = dir.file("empty.trace");
    ASSERT_TRUE(SaveTraceFile(path, RowStore{}));
    EXPECT_EQ(TempDir::read(path), "Timestamp,Level,Message\r\n");
}

TEST(TraceFileWriter, OneLinePerRowWithTimeLevelAndQuotedMessage) {
    // The time goes from milliseconds to seconds with three decimals, markers turn into the level,
    // and LF becomes the byte B6 so that a row stays on one line. Text up to a marker is dropped
    // with it, which is why "a », b" style rows keep only "b". The negative times are delicate:
    // -500 has a whole part of 0 and must still get its sign, and INT32_MIN has no positive
    // counterpart in 32 bits.
    const struct {
        Row row;
        std::string line;
    } cases[] = {
        {{0, "Idle"}, "0.000,1,\"Idle\""},
        {{3140, "Motor"}, "3.140,1,\"Motor\""},
        {{1500, indent(1) + "Motor start 3"}, "1.500,2,\"Motor start 3\""},
        {{1, "a\nb\n"},
         "0.001,1,\"a\xB6"
         "b\xB6\""},
        {{2, "x, y,, z"}, "0.002,1,\"x, y,, z\""},
        {{3, "say \"hi\"\r"}, "0.003,1,\"say \"hi\"\r\""},  // quotes and CR unescaped
        {{4, indent(2) + "  lead"}, "0.004,3,\"lead\""},
        {{5, "a \xBB b"}, "0.005,2,\"b\""},                // a marker in the message counts too
        {{5, indent(32) + "a \xBB b"}, "0.005,33,\"b\""},  // but no more than the reader gives
        {{5, indent(32) + "[+468] deep"}, "0.005,33,\"[+468] deep\""},
        {{6, ""}, "0.006,1,\"\""},
        {{7, indent(1)}, "0.007,2,\"\""},
        {{8, "\xE2\x82\xAC \x81\xB6"}, "0.008,1,\"\xE2\x82\xAC \x81\xB6\""},  // raw bytes
        {{-1500, "neg"}, "-1.500,1,\"neg\""},
        {{-500, "neg"}, "-0.500,1,\"neg\""},
        {{-1, "neg"}, "-0.001,1,\"neg\""},
        {{INT32_MIN, "min"}, "-2147483.648,1,\"min\""},
        {{INT32_MAX, "max"}, "2147483.647,1,\"max\""},
    };
    RowStore store;
    for (const auto& c : cases)
        store.AppendRow(c.row.text, c.row.time);
    store.ListRow(0);  // listed or not, every row is written

    TempDir dir;
    const std::string path = dir.file("rows.trace");
    ASSERT_TRUE(SaveTraceFile(path, store));
    const std::string file = TempDir::read(path);
    EXPECT_EQ(file.substr(0, 3), "Tim") << "no byte-order mark";
    const std::vector<std::string> lines = lines_of(file);
    // One line more than the rows, for the header.
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    EXPECT_EQ(lines[0], "Timestamp,Level,Message");
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[i + 1], cases[i].line) << cases[i].row;
}

// Times are cut towards zero to whole milliseconds, 1.0009 giving 1000 and -1.0009 giving -1000,
// and are clamped to the int32_t range. The digits have to be taken as decimals: 1.001 has no
// exact binary form, so multiplying a double by 1000 and cutting could give 1000 in place of 1001.
TEST(TraceFileReader, LinesBecomeRows) {
    const std::string mark = indent(1);
    // A line whose time is not a number gives no row, and the header is skipped by that same rule.
    // A bad level does not lose the row but counts as no indentation, as 0 and 1 do. One pair of
    // quotes is taken off only if the text both starts and ends with one. CR belongs to the line
    // end only directly before LF; elsewhere it is text, or spoils the number it stands in.
    const struct {
        const char* name;
        std::string file;
        std::vector<Row> rows;
    } cases[] = {
        {"level 0", "2.5,0,\"boot\"", {{2500, "boot"}}},
        {"level 1", "2.5,1,\"boot\"", {{2500, "boot"}}},
        {"level 3", "2.5,3,\"boot\"", {{2500, indent(2) + "boot"}}},
        {"header and words skipped",
         "Timestamp,Level,Message\r\nabc,1,\"x\"\r\n1,1,\"y\"",
         {{1000, "y"}}},
        {"exponent", "1e3,1,\"x\"", {{1000000, "x"}}},
        {"negative", "-1.500,1,\"x\"", {{-1500, "x"}}},
        {"negative below a millisecond", "-0.0005,1,x", {{0, "x"}}},
        {"truncated, not rounded", "1.0009,1,x\n-1.0009,1,x", {{1000, "x"}, {-1000, "x"}}},
        {"exact decimal", "1.001,1,x\n0.035,1,x\n4.35,1,x", {{1001, "x"}, {35, "x"}, {4350, "x"}}},
        {"forms of a number",
         ".5,1,x\n5.,1,x\n+2,1,x\n1e-3,1,x\n0.0015E+3,1,x",
         {{500, "x"}, {5000, "x"}, {2000, "x"}, {1, "x"}, {1500, "x"}}},
        {"tiny mantissa, large exponent", "0.000000000000000000001e24,1,x", {{1000000, "x"}}},
        {"leading zeros", "000000000000000000000002.5,1,x", {{2500, "x"}}},
        {"many digits",
         "2147483.64799999999999999999,1,x\n0.00000000000000000000001,1,x\n"
         "12345678901234567,1,x\n1e00000000000000000000003,1,x\n"
         "1e-99999999999999999999,1,x\n1234567.8901234e-6,1,x",
         {{INT32_MAX, "x"}, {0, "x"}, {INT32_MAX, "x"}, {1000000, "x"}, {0, "x"}, {1234, "x"}}},
        {"not numbers",
         "1e,1,x\n1.2.3,1,x\n 1,1,x\n,1,x\n-,1,x\n.,1,x\ne3,1,x\n1-,1,x\n0x10,1,x\n"
         "inf,1,x\nnan,1,x\n1 ,1,x",
         {}},
        {"out of range",
         "1e400,1,x\n-1e400,1,x\n99999999999,1,x\n-2147483.648,1,x\n"
         "-2147483.649,1,x",
         {{INT32_MAX, "x"},
          {INT32_MIN, "x"},
          {INT32_MAX, "x"},
          {INT32_MIN, "x"},
          {INT32_MIN, "x"}}},
        {"no comma: empty text", "7\n8,", {{7000, ""}, {8000, ""}}},
        {"one comma: only the markers",
         "7,3\n7,1\n7,",
         {{7000, indent(2)}, {7000, ""}, {7000, ""}}},
        {"levels that are no integer",
         "7,x,\"m\"\n7,2.0,\"m\"\n7,-2,\"m\"\n7,,\"m\"\n7, 2,\"m\"",
         {{7000, "m"}, {7000, "m"}, {7000, "m"}, {7000, "m"}, {7000, "m"}}},
        {"level with sign", "7,+2,m", {{7000, mark + "m"}}},
        {"commas stay in the text", "7,1,\"a,b,,c\"", {{7000, "a,b,,c"}}},
        {"one enclosing pair of quotes",
         "7,1,\"say \"hi\"\"\n7,1,\"\"\n7,1,\"\"\"\"",
         {{7000, "say \"hi\""}, {7000, ""}, {7000, "\"\""}}},
        {"unbalanced quotes stay",
         "7,1,\"\n7,1,\"abc\n7,1,abc\"\n7,2, \"m\"",
         {{7000, "\""}, {7000, "\"abc"}, {7000, "abc\""}, {7000, mark + " \"m\""}}},
        {"pilcrow stays",
         "7,1,\"a\xB6"
         "b\"",
         {{7000,
           "a\xB6"
           "b"}}},
        {"line ends", "1,1,\"a\"\r\n2,1,\"b\"\n3,1,\"c\"", {{1000, "a"}, {2000, "b"}, {3000, "c"}}},
        {"lone CR belongs to the text",
         "1,1,\"a\rb\"\r\n2,1,\"c\"\r",
         {{1000, "a\rb"}, {2000, "\"c\"\r"}}},
        {"lone CR in a number", "7\r,1,x\n8,1\r,y\n9\r", {{8000, "y"}}},
        {"CR LF after a number or level", "7\r\n8,2\r\n", {{7000, ""}, {8000, mark}}},
        {"CR before CR LF", "7,1,\"a\"\r\r\n", {{7000, "\"a\"\r"}}},
        {"empty lines", "\n\r\n\r\n\n", {}},
    };
    // The name is put into the failure message, since most inputs are hard to tell apart there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.file), c.rows);
    }
}

TEST(TraceFileReader, ADeepLevelGivesAtMostThirtyTwoMarkersThenTheLevelsBeyond) {
    // Level n means n - 1 markers, of which 32 are written out and the rest is given as a number:
    // 34 - 1 - 32 = 1, and 100000 - 1 - 32 = 99967. The twenty-digit level is first clamped to
    // 2147483647, which leaves 2147483614.
    const struct {
        std::string line;
        std::string text;
    } cases[] = {
        {"1,33,m", indent(32) + "m"},
        {"1,34,m", indent(32) + "[+1] m"},
        {"1,100000,m", indent(32) + "[+99967] m"},
        {"1,100000", indent(32) + "[+99967] "},
        {"1,99999999999999999999,\"m\"", indent(32) + "[+2147483614] m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parse(c.line + "\r\n"), (std::vector<Row>{{1000, c.text}}));
    }
}

TEST(TraceFileReader, PiecesOfAnySizeGiveTheSameRows) {
    const std::string file =
        "Timestamp,Level,Message\r\n1.5,2,\"a\r\xB6,b\"\r\n7\r,1,x\n-2,3\r\n8\r\n"
        "1e2,1,\"q\"\"\r\n9,x,y\rz\n10,1,\"\r\n11,4,\"\"\r\n12.000,1,\"last\"\r";
    const std::vector<Row> whole = parse(file);
    // The header and the line with "7\r" give no row, which leaves eight. Without this check, two
    // equally wrong results could pass the comparison below.
    ASSERT_EQ(whole.size(), 8u);
    // With a piece of 1 each CR arrives apart from its LF and each closing quote apart from the
    // line end, so the parser must carry its state from one Feed to the next.
    for (size_t piece : {1, 2, 3, 5, 7, 13}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(parse(file, piece), whole);
    }
}

TEST(TraceFileReader, LongLinesAreReadWhole) {
    // Longer than the two fixed piece sizes below, so with those a text always spans several Feed
    // calls; the third size gives the whole file at once.
    const std::string body(3'500'000, 'x');
    // The marker byte and the CR are ordinary text when read from the message field and must come
    // through unchanged.
    const std::string withMarkers = "a\xBB\r" + body + "\r";
    const struct {
        std::string line;
        std::string text;
    } cases[] = {
        {"1,1,\"" + body + "\"\r\n", body},
        {"1,3,\"" + body + "\"\r\n", indent(2) + body},
        {"1,2,\"" + body + "\r\n", indent(1) + "\"" + body},  // no closing quote
        {"1,1," + body + "\"\r\n", body + "\""},
        {"1,1,\"" + withMarkers + "\"\r\n", withMarkers},
        {"1,1,\"" + body + "\r\"\r\n", body + "\r"},  // CR and quote held back together
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        const std::string file = c.line + "2,1,\"after\"\n";
        for (size_t piece : {size_t{65536}, size_t{1} << 20, file.size()}) {
            const std::vector<Row> rows = parse(file, piece);
            ASSERT_EQ(rows.size(), 2u);
            // Compared inside EXPECT_TRUE so that a failure prints the length and not millions of
            // characters.
            EXPECT_TRUE(rows[0].text == c.text) << rows[0].text.size() << " bytes, piece " << piece;
            // The row after the long one shows that its line ended at the right place.
            EXPECT_EQ(rows[1], (Row{2000, "after"}));
        }
    }
}

TEST(TraceFileReader, ACrLfSplitAfterALongTextStillEndsTheLine) {
    // The text reaches the store in parts; the last part ends with the CR of CR LF.
    const std::string body(2 * 1048576 - 3, 'x');
    RowStore store;
    TraceFileParser parser(store, {});
    // Opening quote, body, closing quote and CR make 1 + 2097149 + 1 + 1 = 2097152 bytes, exactly
    // 2 MiB. Whether the last quote and the CR are text is not known until the LF comes with the
    // next Feed, so neither may be stored yet.
    parser.Feed("1,2,\"" + body + "\"\r");
    parser.Feed("\n2,1,\"after\"");
    parser.Finish();
    ASSERT_EQ(store.RowCount(), 2);
    EXPECT_TRUE(store.rowText.text(0) == indent(1) + body) << store.rowText.text(0).size();
    EXPECT_EQ(store.rowText.text(1), "after");
}

TEST(TraceFileRoundTrip, SavingALoadedTraceGivesTheSameFile) {
    // Rows as the reader gives them back: no leading spaces after the markers, no LF.
    const std::vector<Row> rows = {
        {0, "boot"},
        {10, indent(1) + "init, step 1"},
        {20, indent(2) + "say \"hi\""},
        {30, indent(3) + "deep"},
        {40, indent(1) + "ready\r\xB6"},
        {50, ""},
        {60, "\"quoted\""},
        {-1500, indent(1) + "negative"},
        {INT32_MIN, "min"},
        {70, "a\rb"},
        {80, indent(32) + "[+9968] deep"},
    };
    TempDir dir;
    const std::string first = dir.file("first.trace");
    // The quoted row is written with two quotes on either side, and only the outer pair comes off
    // on reading. The last row is saved as level 33 with its bracketed number as plain text, so
    // the number does not grow from one save to the next.
    ASSERT_TRUE(SaveTraceFile(first, store_of(rows)));

    RowStore loaded;
    TraceFileReader reader;
    ASSERT_TRUE(reader.Open(first));
    const TraceFileReader::Result result = reader.ReadInto(loaded, {});
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.rowsAdded, static_cast<int32_t>(rows.size()));
    EXPECT_EQ(rows_of(loaded), rows);

    const std::string second = dir.file("second.trace");
    ASSERT_TRUE(SaveTraceFile(second, loaded));
    // Equal bytes matter beyond equal rows: they show that repeated loading and saving does not
    // drift.
    EXPECT_EQ(TempDir::read(second), TempDir::read(first));
}

// The rows of printed lines and of link events as the pump makes them: a saved file holds a
// line per printed line, marks the link events, and reads back into the same rows.
TEST(TraceFileRoundTrip, PrintedLinesAndLinkEventsReadBackAsTheyWere) {
    RowStore store;
    RecordingListView list;
    ConfigRecord config;
    MessageTable table;
    DecodingPump pump(store, list);
    const PumpInputs inputs{table, config, true};
    // Two lines end in CR LF and two in LF alone; both forms must end a row without leaving a CR
    // in it.
    const std::string banner = "boot banner line 1\r\nboot banner line 2\r\ndbg: a\ndbg: b\n";
    pump.DecodePacket(inputs, reinterpret_cast<const unsigned char*>(banner.data()), banner.size(),
                      1000);
    // The packet at tick 1000 sets time 0, so 1500 is saved as 0.500 and 2250 as 1.250.
    pump.AppendNoteRow(inputs, "Port /dev/ttyUSB0 lost", 1500);
    pump.AppendNoteRow(inputs, "Port /dev/ttyUSB0 reopened", 2250);
    pump.FinishBatch(inputs);

    TempDir dir;
    const std::string first = dir.file("lines.trace");
    ASSERT_TRUE(SaveTraceFile(first, store));
    // Link events are told apart by level 0 together with the leading diamond character; printed
    // lines have level 1.
    EXPECT_EQ(lines_of(TempDir::read(first)),
              (std::vector<std::string>{"Timestamp,Level,Message", "0.000,1,\"boot banner line 1\"",
                                        "0.000,1,\"boot banner line 2\"", "0.000,1,\"dbg: a\"",
                                        "0.000,1,\"dbg: b\"",
                                        "0.500,0,\"\xE2\x97\x86 Port /dev/ttyUSB0 lost\"",
                                        "1.250,0,\"\xE2\x97\x86 Port /dev/ttyUSB0 reopened\""}));

    RowStore loaded;
    TraceFileReader reader;
    ASSERT_TRUE(reader.Open(first));
    reader.ReadInto(loaded, {});
    EXPECT_EQ(rows_of(loaded), rows_of(store));
    // The entries are row indexes: four printed lines take 0 to 3, the two events 4 and 5.
    EXPECT_EQ(std::vector<int32_t>(loaded.linkEvents.begin(), loaded.linkEvents.end()),
              (std::vector<int32_t>{4, 5}));
    const std::string second = dir.file("again.trace");
    ASSERT_TRUE(SaveTraceFile(second, loaded));
    // Levels 0 and 1 look the same in the row text, so the files only match if the link events
    // were recognised on loading.
    EXPECT_EQ(TempDir::read(second), TempDir::read(first));

    // Only level 0 with the marker says so: either alone is an ordinary row.
    RowStore other;
    TraceFileParser parser(other, {});
    parser.Feed("1.0,0,\"boot\"\r\n2.0,1,\"\xE2\x97\x86 Port x lost\"\r\n");
    parser.Finish();
    EXPECT_EQ(rows_of(other),
              (std::vector<Row>{{1000, "boot"}, {2000, "\xE2\x97\x86 Port x lost"}}));
    EXPECT_TRUE(other.linkEvents.empty());
}

// A clock that moves on by 250 with each call. The first reading, 7250, becomes time 0, so the
// rows below lie 250 ms apart as long as the sink reads the clock once per row. It is never reset,
// so a second user would start from another value.
uint32_t csvTick = 7000;
uint32_t csv_tick() {
    return csvTick += 250;
}

TEST(TraceFileReader, TheConsoleViewersTraceFormatLoadsAsItsRows) {
    TempDir dir;
    MessageTable table;
    ASSERT_EQ(msgread(table, dir.write("m.h", "#define A 1 // Alpha, \"one\"\n").c_str()), 1);
    const std::string bytes = testing_support::trace([] {
        qt_msg_open(1);
        qt_i16(-5);
        qt_text("dbg: a, b\r\n");
        qt_msg(1);
        qt_str("x\ny");
        qt_msg_close(1);
        // No definition exists for id 2, so its row falls back to the bare number.
        qt_msg(2);
    });
    TraceFileSink sink(table, csv_tick);
    Decoder decoder(kConsoleRules);
    decoder.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sink);
    // Ends the last row, which nothing after it in the trace would close, before the text is
    // taken.
    sink.EndRow();
    // The second and third rows of message 1 lie between its open and close and so are one level
    // deeper, the closing one included. The LF in "x\ny" arrives as the byte B6, which the parser
    // leaves as it is.
    EXPECT_EQ(parse(sink.Text()), (std::vector<Row>{{0, "Alpha, \"one\" -5"},
                                                    {250, "dbg: a, b"},
                                                    {500, indent(1) + "Alpha, \"one\" x\xB6y"},
                                                    {750, indent(1) + "Alpha, \"one\""},
                                                    {1000, "msg id 2"}}));
}

TEST(TraceFileRoundTrip, ARowWithCrLfStaysOneRow) {
    TempDir dir;
    const std::string path = dir.file("crlf.trace");
    // Only the LF is replaced when saving. The CR before it is then no longer followed by LF and
    // reads back as text, so the row is not cut in two.
    ASSERT_TRUE(SaveTraceFile(path, store_of({{1, "ready\r\n"}, {2, indent(1) + "next\r\n"}})));
    RowStore loaded;
    TraceFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    reader.ReadInto(loaded, {});
    EXPECT_EQ(rows_of(loaded),
              (std::vector<Row>{{1, "ready\r\xB6"}, {2, indent(1) + "next\r\xB6"}}));
}

TEST(TraceFileRoundTrip, ExclusiveListingOnLoadAllRowsOnSave) {
    const std::vector<Row> rows = {{1, "ok"}, {2, "error 1"}, {3, "fine"}, {4, "error 2"}};
    TempDir dir;
    const std::string path = dir.file("excl.trace");
    ASSERT_TRUE(SaveTraceFile(path, store_of(rows)));

    RowStore loaded;
    TraceFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    std::vector<std::string> tested;
    RecordingListView list;
    // The filter decides only which rows are listed; all four are stored. It is asked once per row
    // in file order, as the recorded texts show, and the list view hears of the final count once.
    const TraceFileReader::Result result = reader.ReadInto(
        loaded,
        [&](std::string_view text) {
            tested.emplace_back(text);
            return text.find("error") != std::string_view::npos;
        },
        &list);
    EXPECT_EQ(result.rowsAdded, 4);
    EXPECT_EQ(result.rowsListed, 2);
    // visibleRows holds indexes into the store, here those of the two error rows.
    EXPECT_EQ(std::vector<int32_t>(loaded.visibleRows.begin(), loaded.visibleRows.end()),
              (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(list.Take(), (std::vector<std::string>{"count 2"})) << "the count once, no scrolling";
    EXPECT_EQ(tested, (std::vector<std::string>{"ok", "error 1", "fine", "error 2"}));

    const std::string again = dir.file("again.trace");
    // Saving goes by the stored rows and not by the listed ones, or the two rows without "error"
    // would be lost here.
    ASSERT_TRUE(SaveTraceFile(again, loaded));
    EXPECT_EQ(TempDir::read(again), TempDir::read(path));
}

TEST(TraceFileReader, FilesThatCannotBeReadAreReported) {
    TempDir dir;
    std::vector<TraceFileError> errors;
    const auto record = [&](const TraceFileError& e) { errors.push_back(e); };

    TraceFileReader reader;
    EXPECT_FALSE(reader.Open(dir.file("missing.trace"), record));
    EXPECT_FALSE(reader.Open(dir.path().string(), record));
    EXPECT_FALSE(reader.Open("/dev/zero", record));  // a device or a pipe never opens
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].message, "Failed to open the trace file");
    EXPECT_EQ(errors[0].path, dir.file("missing.trace"));
    EXPECT_NE(errors[0].reason.find("No such file"), std::string::npos) << errors[0].reason;
    EXPECT_EQ(errors[1].reason, "The name is a folder");
    EXPECT_EQ(errors[2].reason, "The name is a device or a pipe, not a file");
    errors.clear();

    // /proc/self/mem opens, but reading its first page fails.
    RowStore store;
    store.AppendRow("kept", 1);
    // The same reader opens a file after three failures, so a failed Open must leave it usable.
    ASSERT_TRUE(reader.Open("/proc/self/mem", record));
    EXPECT_FALSE(reader.ReadInto(store, {}, nullptr, record).complete);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "Failed to read the trace file");
    // The row from before the failed read is still there and none was added.
    EXPECT_EQ(store.RowCount(), 1);
}

TEST(TraceFilePath, ANameWithoutExtensionGetsOne) {
    // An extension is looked for in the last part of the path and after its first character, so
    // "dir.d" and ".hidden" do not count. A trailing dot is used up: "run." becomes "run.trace",
    // not "run..trace".
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/run", "/tmp/run.trace"},
        {"/tmp/run.trace", "/tmp/run.trace"},
        {"/tmp/run.txt", "/tmp/run.txt"},
        {"/tmp/run.", "/tmp/run.trace"},
        {"/tmp/.hidden", "/tmp/.hidden.trace"},
        {"/tmp/dir.d/run", "/tmp/dir.d/run.trace"},
        {"run", "run.trace"},
        {"a.b.c", "a.b.c"},
    };
    for (const auto& [chosen, saved] : cases)
        EXPECT_EQ(WithDefaultExtension(chosen, "trace"), saved) << chosen;
}

// Saving replaces a file only once the new one is complete.
class TraceFileSaving : public testing::Test {
  protected:
    // The old content is no valid trace, so even a partly written new file could not be mistaken
    // for it.
    void SetUp() override {
        old_ = dir_.write("keep.trace", "old content that must survive\r\n");
        store_ = store_of({{1, "new"}, {2, "rows"}});
    }
    // Lists hidden files too, so a temporary file left behind shows whatever its name. The names
    // are sorted because the directory iterator has no fixed order.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir_;
    std::string old_;
    RowStore store_;
    std::vector<TraceFileError> errors_;
    TraceFileReport record_ = [this](const TraceFileError& e) { errors_.push_back(e); };
};

TEST_F(TraceFileSaving, ReplacesTheWholeFileAndKeepsItsPermissions) {
    // Usually differs from the mode a newly created file gets, so a replacement that did not take
    // over the former permissions would be noticed.
    ASSERT_EQ(::chmod(old_.c_str(), 0640), 0);
    ASSERT_TRUE(SaveTraceFile(old_, store_, record_));
    EXPECT_EQ(TempDir::read(old_),
              "Timestamp,Level,Message\r\n0.001,1,\"new\"\r\n0.002,1,\"rows\"\r\n");
    struct stat info;
    ASSERT_EQ(::stat(old_.c_str(), &info), 0);
    // The mask drops the file type, which st_mode holds beside the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"keep.trace"}));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(TraceFileSaving, ALinkStaysALinkToTheReplacedFile) {
    const std::string link = dir_.file("link.trace");
    // The target is relative and is resolved from the folder of the link, not from the working
    // directory.
    ASSERT_EQ(::symlink("keep.trace", link.c_str()), 0);
    ASSERT_TRUE(SaveTraceFile(link, store_, record_));
    // Putting the new file in the place of the link itself would pass the content check but leave
    // the real file old.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TempDir::read(old_).substr(0, 9), "Timestamp");
}

TEST_F(TraceFileSaving, AFailedWriteLeavesTheFormerFileAndNoTemporaryFile) {
    // A file size limit makes the writes fail as a full disk would.
    RowStore big;
    // 20000 rows of 40 characters are some 800 KB, far more than the 4096 bytes allowed below.
    for (int i = 0; i < 20000; ++i)
        big.AppendRow("a row long enough to pass the limit soon", i);
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Once it is ignored, the write fails with an error that
    // the code under test can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked later, so that the limit and the signal handler are restored
    // before anything else in the process writes a file.
    const bool saved_ok = SaveTraceFile(old_, big, record_);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(TempDir::read(old_), "old content that must survive\r\n");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"keep.trace"}));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].message, "Failed to write the trace file");
    EXPECT_EQ(errors_[0].path, old_);
    EXPECT_NE(errors_[0].reason.find("too large"), std::string::npos) << errors_[0].reason;
}

TEST(TraceFileFullDisk, ASaveLeavesTheFormerFileWholeAndNoTemporaryFile) {
    testing_support::SmallDisk disk(256 * 1024);
    // The small disk may not be available on the machine, in which case the test is skipped and
    // not failed.
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason() << " (the file size limit test stands in)";
    const std::string path = disk.File("keep.trace");
    const RowStore old = store_of({{1, "the trace saved before"}, {2, "the disk filled up"}});
    ASSERT_TRUE(SaveTraceFile(path, old));
    const std::string before = TempDir::read(path);
    // The former trace must be saved before this, as there is no room afterwards.
    ASSERT_TRUE(disk.Fill());

    RowStore bigger;
    for (int i = 0; i < 1000; ++i)
        bigger.AppendRow("a row the full disk has no room for", i);
    std::vector<TraceFileError> errors;
    EXPECT_FALSE(
        SaveTraceFile(path, bigger, [&](const TraceFileError& e) { errors.push_back(e); }));
    EXPECT_EQ(TempDir::read(path), before);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "Failed to write the trace file");
    EXPECT_NE(errors[0].reason.find("No space left on device"), std::string::npos)
        << errors[0].reason;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk.Folder()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // The filler file comes from Fill(); any third name would be a leftover of the failed save.
    EXPECT_EQ(names, (std::vector<std::string>{".filler", "keep.trace"}));

    // With room again the same rows go to the same path, which shows that the failure left nothing
    // in the way.
    disk.Free();
    EXPECT_TRUE(SaveTraceFile(path, bigger));
    EXPECT_EQ(rows_of(bigger).back(), (Row{999, "a row the full disk has no room for"}));
    EXPECT_EQ(parse(TempDir::read(path)), rows_of(bigger));
}

TEST_F(TraceFileSaving, AFolderThatCannotBeWrittenLeavesTheFormerFile) {
    // No file can be created in the folder now, though its owner could still write to the old file
    // itself. The save must fail and not fall back to writing in place.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0555), 0);
    // Root writes anywhere: the save runs in a child without privileges.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // do so.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(2);
        // _exit runs no destructors or exit handlers, so the child does not delete the temporary
        // folder the parent still uses. Status 0 means that the save was refused, as it should be.
        _exit(SaveTraceFile(old_, store_) ? 1 : 0);
    }
    int status = 0;
    // The child must be done before the folder is made writable again, or its save could succeed.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(dir_.path().c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved anyway, 2: could not drop privileges";
    EXPECT_EQ(TempDir::read(old_), "old content that must survive\r\n");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"keep.trace"}));
}

TEST_F(TraceFileSaving, MissingFolderOrAFolderInTheWayFails) {
    EXPECT_FALSE(SaveTraceFile(dir_.file("no/such/folder/x.trace"), store_, record_));
    // A folder already has the name to be saved to. It must neither be replaced nor removed.
    std::filesystem::create_directory(dir_.path() / "sub.trace");
    EXPECT_FALSE(SaveTraceFile(dir_.file("sub.trace"), store_, record_));
    EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "sub.trace"));
    // One report for each of the two failures.
    EXPECT_EQ(errors_.size(), 2u);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"keep.trace", "sub.trace"}));
}

}  // namespace
