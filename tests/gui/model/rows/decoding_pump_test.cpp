// SPDX-License-Identifier: MIT
#include "gui/model/rows/decoding_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "core/msglist.h"
#include "gui/model/filters/row_filter.h"
#include "gui/model/list/display_text.h"
#include "gui/model/rows/row_store.h"
#include "sim/trace_generator.h"
#include "tests/gui/model/filters/counting_filters.h"
#include "tests/gui/model/list/recording_list_view.h"
#include "tests/support/example_messages.h"
#include "tests/support/trace_builder.h"

using namespace std::string_literals;
using testing_support::trace;

namespace {

template <typename Container>
std::vector<int32_t> Ints(const Container& c) {
    return {c.begin(), c.end()};
}

using Calls = std::vector<std::string>;

const std::string kIndent = "\x20\xBB\x20\x20"s;
const std::string kExample = "\xCC\x02\x01\xD4\xE8\x03\x00\x00"s;  // 0x0102, then 1000

class Pump : public testing_support::ExampleMessagesTest {
  protected:
    void SetUp() override {
        ExampleMessagesTest::SetUp();
        config.fmtSigned = 0;
        config.fmtUnsigned = 0;
    }

    // What the window hands the pump with each call.
    PumpInputs Inputs() const { return {table, config, autoScroll, filters}; }
    // One packet.
    void Feed(const std::string& bytes, int32_t stamp) {
        pump.DecodePacket(Inputs(), reinterpret_cast<const unsigned char*>(bytes.data()),
                          bytes.size(), stamp);
    }
    // One packet per byte, with stamps counting up from stamp.
    void FeedBytewise(const std::string& bytes, int32_t stamp) {
        for (size_t i = 0; i < bytes.size(); ++i)
            Feed(bytes.substr(i, 1), stamp + static_cast<int32_t>(i));
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (size_t i = 0; i < rows.rowText.size(); ++i)
            texts.push_back(rows.rowText.text(i));
        return texts;
    }
    void Filter(int number, const char* expression) {
        ASSERT_TRUE(SetFilter(config.filters[static_cast<size_t>(number - 1)], true, expression,
                              wxColour(255, 0, 0)));
    }
    // The end of a tick: the last row is complete.
    void EndTick() { pump.FinishBatch(Inputs()); }
    void ClearTrace() {
        rows.Clear();
        list.DeleteAllItems();
        list.SetItemCount(0);
        pump.Clear();
        list.Take();
    }

    RowStore rows;
    RecordingListView list;
    ConfigRecord config;
    bool autoScroll = true;
    const RowClassifier* filters = nullptr;  // the configuration's filters as they stand
    DecodingPump pump{rows, list};
};

TEST_F(Pump, AMessageWithItsArgumentBecomesOneListedRow) {
    Feed(kExample, 1000);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Temperature 1000"}));
    EXPECT_EQ(Ints(rows.rowTime), (std::vector<int32_t>{0}));
    EXPECT_EQ(pump.TimeBase(), 1000);
    EXPECT_EQ(Ints(rows.visibleRows), (std::vector<int32_t>{0}));
    EXPECT_EQ(list.Take(), (Calls{"count 1", "visible 0", "repaint 0"}));
    EXPECT_EQ(pump.state.decoder.nestLevel, 0);
}

TEST_F(Pump, OneBytePerPacketGivesTheSameRowTimedByTheMessageNumbersLastByte) {
    Feed("\xCC\x01\x00"s, 40);  // row 0 sets the time base
    FeedBytewise(kExample, 100);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Alpha", "Temperature 1000"}));
    // The header came at 100, the number's bytes at 101 and 102: the row is created at 102.
    EXPECT_EQ(Ints(rows.rowTime), (std::vector<int32_t>{0, 62}));
    EXPECT_EQ(Ints(rows.visibleRows), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(list.Take(), (Calls{"count 1", "visible 0", "count 2", "visible 1", "repaint 1"}));
}

TEST_F(Pump, NestedRowsAreIndentedAndTheLevelNeverFallsBelowZero) {
    Feed(trace([] {
             qt_msg_close(1);  // FC at level 0
             qt_msg_open(2);
             qt_msg(3);
             qt_msg_open(4);
             qt_msg_close(1);
             qt_msg_close(2);
             qt_msg(3);
         }),
         0);
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Alpha", "Beta", kIndent + "Gamma", kIndent + "Delta",
                                        kIndent + kIndent + "Alpha", kIndent + "Beta", "Gamma"}));
    EXPECT_EQ(pump.state.decoder.nestLevel, 0);
    EXPECT_EQ(rows.visibleRows.size(), 7u);
}

// Empty opening strings: each raises the level and shows nothing.
std::string Levels(int count) {
    return trace([count] {
        for (int i = 0; i < count; ++i)
            qt_field_str(QT_OPEN, "");
    });
}

TEST_F(Pump, DeepNestingShowsAtMostThirtyTwoMarkersThenTheLevelsBeyond) {
    std::string indents;
    for (int i = 0; i < 32; ++i)
        indents += kIndent;
    const struct {
        int level;
        std::string text;
    } cases[] = {
        {31, indents.substr(kIndent.size()) + "Alpha"},
        {32, indents + "Alpha"},
        {33, indents + "[+1] Alpha"},
        {10000, indents + "[+9968] Alpha"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        ClearTrace();
        Feed(Levels(c.level), 0);
        EXPECT_EQ(pump.state.decoder.nestLevel, c.level);
        Feed(trace([] { qt_msg(1); }), 0);
        EXPECT_EQ(Texts(), (std::vector<std::string>{c.text}));
    }
    // Every row deep down costs its body's bytes, however deep: the store keeps the level.
    ClearTrace();
    Feed(Levels(10000), 0);
    for (int i = 0; i < 1000; ++i)
        Feed(trace([] { qt_msg(1); }), i);
    ASSERT_EQ(rows.RowCount(), 1000);
    size_t bytes = 0;
    for (size_t row = 0; row < rows.rowText.size(); ++row)
        bytes += rows.rowText.body(row).size();
    EXPECT_EQ(bytes / 1000, std::string("Alpha").size());
    EXPECT_EQ(rows.rowText.level(999), 10000);
    EXPECT_EQ(pump.state.decoder.nestLevel, 10000) << "the level is still counted";
}

TEST_F(Pump, AContinuationWithNothingToContinueStartsThePlaceholderRow) {
    Feed(trace([] {
             qt_i32(1000);
             qt_str("ok");
         }),
         500);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"[?] 1000 ok"}));
    EXPECT_EQ(Ints(rows.rowTime), (std::vector<int32_t>{0}));
    EXPECT_EQ(pump.TimeBase(), 500);
    // The placeholder is counted before it is listed.
    EXPECT_EQ(list.Take(), (Calls{"count 1", "count 1", "visible 0", "repaint 0"}));
}

TEST_F(Pump, PlainCharactersGatherInATextRowWithItsOwnTime) {
    Feed("\xCC\x01\x00"s, 10);
    list.Take();
    Feed("dbg: ", 20);
    Feed("idle", 25);
    EXPECT_EQ(list.Take(), (Calls{"count 2", "visible 1", "repaint 1", "repaint 1"}));
    EXPECT_TRUE(pump.state.textRowOpen);
    Feed(trace([] { qt_i32(7); }), 30);  // a continuation after plain characters: a new row
    Feed("x\xFD"s, 40);                  // FD is a plain character
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Alpha", "dbg: idle", "7", "x\xFD"s}));
    EXPECT_EQ(Ints(rows.rowTime), (std::vector<int32_t>{0, 10, 20, 30}));
    EXPECT_EQ(Ints(rows.visibleRows), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(Pump, StringsExtendTheirRowOncePerPacket) {
    Feed("\xCC\x01\x00\xDB\x00"s, 0);  // an empty string adds nothing
    Feed("\xCB\x00\xEB\x00"s, 0);      // nor does an empty string of its own; its level applies
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Alpha"}));
    EXPECT_EQ(pump.state.decoder.nestLevel, 1);
    list.Take();

    Feed("\xCC\x02\x00\xDBo"s, 5);
    EXPECT_EQ(Texts().back(), kIndent + "Beta o");
    EXPECT_EQ(list.Take(), (Calls{"count 2", "visible 1", "repaint 1"}));
    Feed("k\x00"s, 6);
    EXPECT_EQ(Texts().back(), kIndent + "Beta ok");
    EXPECT_EQ(list.Take(), (Calls{"repaint 1"}));

    // The zero byte alone in a packet still runs the row-changed step.
    Feed("\xDB!"s, 7);
    list.Take();
    Feed("\x00"s, 8);
    EXPECT_EQ(Texts().back(), kIndent + "Beta ok !");
    EXPECT_EQ(list.Take(), (Calls{"repaint 1"}));
}

TEST_F(Pump, ExclusiveListsARowOnceItsTextPassesAndNeverListsTextRows) {
    config.fltExclusive = true;
    Filter(1, "Temperature 1000 ok$");
    Feed("\xCC\x01\x00"s, 0);
    Feed("plain text\r\n", 1);
    const std::string message = kExample + "\xDBok\x00"s;
    FeedBytewise(message.substr(0, message.size() - 2), 10);
    EndTick();  // the row is short of its last character when the tick ends
    EXPECT_TRUE(rows.visibleRows.empty());
    Feed("k", 30);
    EXPECT_TRUE(rows.visibleRows.empty()) << "listed once complete, not at each change";
    EndTick();
    EXPECT_EQ(Ints(rows.visibleRows), (std::vector<int32_t>{2}));
    EXPECT_EQ(list.Take(), (Calls{"count 1", "visible 0"}));
    Feed("\x00"s, 31);
    Feed("more plain text", 32);
    EndTick();
    EXPECT_EQ(Ints(rows.visibleRows), (std::vector<int32_t>{2}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Alpha", "plain text", "Temperature 1000 ok",
                                                 "more plain text"}));
}

// What the link reports (a port lost, bytes the adapter dropped) stands between the bytes: a
// field cut off there is not completed by the bytes that come after.
TEST_F(Pump, ALinkNoteIsARowOfItsOwnAndEndsAFieldItCuts) {
    const std::string note = "Link: 12 bytes lost by the adapter (overrun)";
    Feed("dbg: half", 10);
    pump.AppendNoteRow(Inputs(), note, 20);
    Feed(" more\r\n", 30);
    Feed("\xCC\x01"s, 40);  // the message number's second byte never came
    pump.AppendNoteRow(Inputs(), "Port /dev/ttyUSB0 lost", 50);
    Feed("\xCC\x02\x00"s, 60);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"dbg: half", note, " more",
                                                 "Port /dev/ttyUSB0 lost", "Beta"}));
    EXPECT_EQ(Ints(rows.rowTime), (std::vector<int32_t>{0, 10, 20, 40, 50}));
    EXPECT_EQ(Ints(rows.visibleRows), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Ints(rows.linkEvents), (std::vector<int32_t>{1, 3}));
    // A continuation after a note continues nothing of it.
    pump.AppendNoteRow(Inputs(), "Port /dev/ttyUSB0 reopened", 60);
    Feed(trace([] { qt_i32(7); }), 60);
    EXPECT_EQ(Texts().back(), "7");

    // A note matches no filter, so that the exclusive option never lists one, and a filter
    // change leaves it unmatched.
    config.fltExclusive = true;
    Filter(1, "lost|reopened");
    pump.AppendNoteRow(Inputs(), "Port /dev/ttyUSB0 lost", 80);
    Feed("\xCC\x02\x00"s, 90);
    Feed("reopened\n", 95);
    EndTick();
    EXPECT_EQ(Ints(rows.visibleRows), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    ForgetMatches(rows);
    for (const int32_t row : {1, 3, 5, 7})
        EXPECT_EQ(MatchedFilter(rows, ConfiguredFilters(config.filters), row), kNoFilter) << row;
    EXPECT_EQ(MatchedFilter(rows, ConfiguredFilters(config.filters), 9), 0);
}

// A line feed ends its text row, so each printed line is a row of its own, whatever the
// packets; the line end is no text of the row, a lone CR is.
TEST_F(Pump, EachPrintedLineIsATextRowOfItsOwn) {
    const struct {
        const char* name;
        std::vector<std::string> packets;
        std::vector<std::string> rows;
    } cases[] = {
        {"two banner lines in one packet",
         {"boot banner line 1\r\nboot banner line 2\r\n"},
         {"boot banner line 1", "boot banner line 2"}},
        {"two dbg lines and the start of a third",
         {"dbg: a\ndbg: b\ndbg"},
         {"dbg: a", "dbg: b", "dbg"}},
        {"a CR LF cut between packets", {"line\r", "\nnext"}, {"line", "next"}},
        {"a lone CR stays text", {"50%\r60%\r\n"}, {"50%\r60%"}},
        {"a lone CR, then a CR LF in the next packet", {"a\r", "\r\n"}, {"a\r"}},
        {"an empty line", {"a\n\nb\n"}, {"a", "", "b"}},
        {"a line feed after a message", {"\xCC\x01\x00\nx"s}, {"Alpha", "", "x"}},
        {"a continuation after a line", {"x\n\xD4\x07\x00\x00\x00"s}, {"x", "7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearTrace();
        for (size_t i = 0; i < c.packets.size(); ++i)
            Feed(c.packets[i], 10 * static_cast<int32_t>(i));
        EndTick();
        EXPECT_EQ(Texts(), c.rows);
        EXPECT_EQ(rows.ListedCount(), rows.RowCount());
        // The same stream a byte at a time gives the same rows.
        std::string stream;
        for (const std::string& packet : c.packets)
            stream += packet;
        ClearTrace();
        FeedBytewise(stream, 0);
        EndTick();
        EXPECT_EQ(Texts(), c.rows) << "byte by byte";
    }
}

TEST_F(Pump, AChangedFilterAppliesToNewRowsWhileListedRowsStay) {
    config.fltExclusive = true;
    Filter(1, "alpha");
    Feed("\xCC\x01\x00\xCC\x02\x00"s, 0);
    EndTick();
    EXPECT_EQ(Ints(rows.visibleRows), (std::vector<int32_t>{0}));
    Filter(1, "beta");
    Feed("\xCC\x01\x00\xCC\x02\x00"s, 0);
    EndTick();
    EXPECT_EQ(Ints(rows.visibleRows), (std::vector<int32_t>{0, 3}));
}

// A row that never ends (a string whose zero byte never comes) at 100 KB/s: each tick's batch
// ends the row for now and matches it again, but only as far as the list shows it, so the work
// per tick stays flat however long the row grows; what lies beyond is never matched.
TEST_F(Pump, AnEndlessRowCostsTheSameToMatchAtAnyLength) {
    Filter(1, "needle");
    const CountingFilters counting(config.filters);
    filters = &counting;
    Feed(trace([] { qt_msg_open(1); }), 0);
    Feed("\xCC\x01\x00\xDB"s, 0);        // message 1 at level 1, then a string that never ends
    const std::string piece(5000, 'x');  // 100 KB/s in ticks of 50 ms
    int64_t most = 0;
    for (int tick = 0; tick < 400; ++tick) {
        const int64_t before = counting.bytes;
        Feed(piece, tick * 50);
        EndTick();
        most = std::max(most, counting.bytes - before);
    }
    ASSERT_EQ(rows.RowCount(), 2);
    EXPECT_EQ(rows.rowText.body(1).size(), std::string("Alpha ").size() + 400 * piece.size());
    EXPECT_LE(most, static_cast<int64_t>(kShownTextBytes)) << "a 2 MB row, matched 400 times";
    EXPECT_EQ(rows.rowMatch[1], kNoFilter);
    // The match looks at what is shown: a needle far out is not seen, one in view is.
    Feed("needle"s, 20'000);
    EndTick();
    EXPECT_EQ(rows.rowMatch[1], kNoFilter);
    Feed(std::string(1, '\0') + "\xCC\x01\x00\xDBneedle"s + std::string(1, '\0'), 20'050);
    EndTick();
    EXPECT_EQ(rows.rowMatch[2], 0);
}

TEST_F(Pump, EachRowIsMatchedOnceItIsCompleteAndAgainOnlyWhenItGrows) {
    Filter(1, "Temperature 1000");
    const CountingFilters counting(config.filters);
    filters = &counting;
    // Every byte in a packet of its own: the first row changes with each of its five last bytes.
    const std::string bytes = kExample + "\xDBok\x00"s + "plain\r\n" + kExample + "\xCC\x01\x00"s;
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "all listed");
        ClearTrace();
        counting.matched = 0;
        config.fltExclusive = exclusive;
        FeedBytewise(bytes, 0);
        // Three rows are complete, each matched once; the last waits for the end of the tick.
        EXPECT_EQ(counting.matched, 3);
        EXPECT_EQ(Ints(rows.rowMatch), (std::vector<int32_t>{0, kNoFilter, 0, kNotMatched}));
        const std::vector<int32_t> listed =
            exclusive ? std::vector<int32_t>{0, 2} : std::vector<int32_t>{0, 1, 2, 3};
        EXPECT_EQ(Ints(rows.visibleRows), listed);
        EndTick();
        EndTick();
        EXPECT_EQ(counting.matched, 4);
        EXPECT_EQ(rows.rowMatch.back(), kNoFilter);

        // The row grows in the next tick: it is matched again when that tick ends.
        Feed("\xD4\xE8\x03\x00\x00"s, 20);  // Alpha 1000
        EXPECT_EQ(rows.rowMatch.back(), kNotMatched);
        EndTick();
        EXPECT_EQ(counting.matched, 5);
        EXPECT_EQ(rows.rowMatch.back(), kNoFilter);
    }
}

TEST_F(Pump, ClearingOpensNewRowsAndDropsTheRestOfACutString) {
    Feed("ab", 100);
    ClearTrace();
    Feed("cd", 200);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"cd"}));
    EXPECT_EQ(pump.TimeBase(), 200);
    EXPECT_EQ(list.Take(), (Calls{"count 1", "visible 0", "repaint 0"}));

    Feed("\xCC\x01\x00\xDBxy"s, 210);
    ClearTrace();
    Feed("z\x00"s + "after", 300);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"after"}));

    // A value field cut by the clear completes into a placeholder row.
    Feed("\xCC\x01\x00\xEC\x02\x00\xD4\xE8"s, 400);
    ClearTrace();
    EXPECT_EQ(pump.state.decoder.nestLevel, 0);
    Feed("\x03\x00\x00"s, 500);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"[?] 1000"}));
    EXPECT_EQ(pump.TimeBase(), 500);
}

TEST_F(Pump, FormatsAndTheMessageTableInForceWhenAFieldCompletesApply) {
    const std::string bytes = trace([] {
        qt_msg(0x0102);
        qt_i16(-1);
        qt_u32(0x12345678u);
    });
    Feed(bytes.substr(0, 5), 0);
    config.fmtSigned = 1;
    config.fmtUnsigned = 0;
    Feed(bytes.substr(5), 0);
    msgfree(table);
    ASSERT_EQ(msgread(table, dir.write("n.h", "#define X 0x0102 // Pressure\n").c_str()), 1);
    config.fmtUnsigned = 1;
    Feed(bytes, 0);
    Feed("\xCC\x01\x00"s, 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Temperature ffff 305419896",
                                                 "Pressure ffff 12345678", "msg id 1 (0x0001)"}));
}

TEST_F(Pump, WithoutAutoScrollNothingIsMadeVisible) {
    autoScroll = false;
    Feed(kExample + "text"s, 0);
    EXPECT_EQ(list.Take(), (Calls{"count 1", "repaint 0", "count 2", "repaint 1"}));
}

TEST_F(Pump, TicksDrainTheQueueAndRefreshTheTimeLine) {
    std::deque<std::string> queue;
    int32_t clock = 0;
    const DecodingPump::Dequeue dequeue = [&](unsigned char* buffer, int32_t& stamp) {
        if (queue.empty()) return 0;
        const std::string packet = queue.front();
        queue.pop_front();
        std::memcpy(buffer, packet.data(), packet.size());
        stamp = clock;
        return static_cast<int>(packet.size());
    };

    // Paused: queued packets are still decoded and listed; the time-line is left alone.
    queue = {"\xCC\x01\x00"s, "\xCC\x02\x00"s};
    EXPECT_FALSE(pump.Tick(Inputs(), dequeue, true));
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(Ints(rows.visibleRows), (std::vector<int32_t>{0, 1}));
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(pump.Tick(Inputs(), dequeue, true));

    // With data every tick refreshes; without, every fifth.
    std::string refreshes;
    for (int tick = 0; tick < 14; ++tick) {
        if (tick == 0 || tick == 7) queue.push_back("x");
        refreshes += pump.Tick(Inputs(), dequeue, false) ? 'R' : '.';
    }
    EXPECT_EQ(refreshes, "R....R.R....R.");

    // A bounded tick leaves the rest queued for the next; a target that never stops sending
    // cannot hold it.
    queue = {"a", "b", "c"};
    EXPECT_TRUE(pump.Tick(Inputs(), dequeue, false, 2));
    EXPECT_EQ(queue, std::deque<std::string>{"c"});
    EXPECT_TRUE(pump.Tick(Inputs(), dequeue, false, 2));
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(rows.rowText.text(rows.rowText.size() - 1), "xxabc");
    const DecodingPump::Dequeue endless = [](unsigned char* buffer, int32_t& stamp) {
        buffer[0] = 'y';
        stamp = 0;
        return 1;
    };
    EXPECT_TRUE(pump.Tick(Inputs(), endless, false, 1000));
    EXPECT_EQ(rows.rowText.text(rows.rowText.size() - 1).size(), 5u + 1000u);

    // A tick whose time is up stops there, whatever is queued, and looks at the clock only
    // every few packets; the next tick goes on where it stopped.
    int looks = 0;
    const auto timeUpAtTheThirdLook = [&looks] { return ++looks == 3; };
    EXPECT_TRUE(pump.Tick(Inputs(), endless, false, SIZE_MAX, timeUpAtTheThirdLook));
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(rows.rowText.text(rows.rowText.size() - 1).size(), 5u + 1000u + 3 * 32 - 1);
    queue = {"d", "e"};
    EXPECT_TRUE(pump.Tick(Inputs(), dequeue, false, SIZE_MAX, [] { return true; }));
    EXPECT_TRUE(queue.empty()) << "fewer packets than one look's worth";

    // Quiet ticks that stand for several periods move the time-line on as often as before.
    std::string quiet;
    for (int tick = 0; tick < 4; ++tick)
        quiet += pump.Tick(Inputs(), dequeue, false, SIZE_MAX, {}, 20) ? 'R' : '.';
    EXPECT_EQ(quiet, "RRRR");
}

// Long realistic streams decode to the same rows however they are cut into packets.
TEST_F(Pump, RowsDoNotDependOnHowTheStreamIsCutIntoPackets) {
    TraceGenerator generator(GeneratorOptions{7, true});
    std::string stream;
    for (uint32_t ms = 0; stream.size() < 200'000; ++ms)
        generator.Next(stream, ms);

    auto decode = [&](size_t (*cut)(size_t)) {
        RowStore store;
        RecordingListView view;
        DecodingPump other(store, view);
        for (size_t at = 0; at < stream.size();) {
            const size_t n = std::min(cut(at), stream.size() - at);
            other.DecodePacket(Inputs(), reinterpret_cast<const unsigned char*>(stream.data() + at),
                               n, 0);
            at += n;
        }
        std::vector<std::string> texts;
        for (size_t i = 0; i < store.rowText.size(); ++i)
            texts.push_back(store.rowText.text(i));
        EXPECT_EQ(store.ListedCount(), store.RowCount());
        return texts;
    };
    const auto whole = decode([](size_t) -> size_t { return 64; });
    EXPECT_EQ(decode([](size_t) -> size_t { return 1; }), whole);
    EXPECT_EQ(decode([](size_t at) -> size_t { return 1 + at * 7919 % 64; }), whole);
    EXPECT_GT(whole.size(), 3000u);
}

}  // namespace

// The session stops taking packets before the row limit by the rows a packet can begin: never
// more than its bytes, whatever the bytes and the state the packet before left.
TEST_F(Pump, NoPacketBeginsMoreRowsThanItHasBytes) {
    for (int a = 0; a < 256; ++a) {
        ClearTrace();
        for (int b = 0; b < 256; ++b) {
            std::string packet;
            for (int i = 0; i < 32; ++i)
                packet += {static_cast<char>(a), static_cast<char>(b)};
            const int32_t before = rows.RowCount();
            Feed(packet, 0);
            ASSERT_LE(rows.RowCount() - before, static_cast<int32_t>(packet.size()))
                << "bytes " << a << ", " << b;
        }
    }
}
