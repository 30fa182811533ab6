// SPDX-License-Identifier: MIT
#include "gui/model/answers/row_answers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "analysis/trace_row.h"
#include "config/config_store.h"
#include "core/msglist.h"
#include "gui/model/rows/decoding_pump.h"
#include "gui/model/rows/row_store.h"
#include "sim/trace_generator.h"
#include "tests/gui/model/list/recording_list_view.h"
#include "tests/support/trace_builder.h"

namespace {

using testing_support::trace;

// Rows as the viewer's pump makes them from a stream, with the simulator's message texts.
class Decoded {
  public:
    Decoded() {
        msgread(table, QUILLSCOPE_SOURCE_DIR "/sim/sim_messages.h");
        config.fmtSigned = 0;
        config.fmtUnsigned = 0;
    }
    // Each call stamps its whole chunk with one time. The pump keeps its decoder state between
    // calls, so a message may begin in one Feed and end in the next.
    void Feed(const std::string& bytes, int32_t stamp) {
        pump.DecodePacket(Inputs(), reinterpret_cast<const unsigned char*>(bytes.data()),
                          bytes.size(), stamp);
        pump.FinishBatch(Inputs());
    }
    void Note(const std::string& text, int32_t stamp) { pump.AppendNoteRow(Inputs(), text, stamp); }
    // The nesting level after the bytes fed so far, which tests hand to Follow as the level after
    // the last row.
    int32_t Level() const { return pump.state.decoder.nestLevel; }

    MessageTable table;
    ConfigRecord config;
    RowStore rows;
    RecordingListView list;
    // Must stay declared after rows and list: members are initialised in declaration order, and
    // the pump is built from these two.
    DecodingPump pump{rows, list};

  private:
    PumpInputs Inputs() const { return {table, config, false}; }
};

struct Span {
    int32_t open, close;  // rows from 0; close -1 while not closed
    bool operator==(const Span&) const = default;
};

// Sorted by closing row so that the result compares directly with BlockCase::closed, where an
// inner block comes before the one around it, as {1, 3} before {0, 4}.
std::vector<Span> ClosedBlocks(const BlockIndex& index) {
    std::vector<Span> closed;
    for (const IndexedBlock& b : index.Blocks())
        if (b.Closed()) closed.push_back({b.openRow, b.closeRow});
    std::sort(closed.begin(), closed.end(),
              [](const Span& a, const Span& b) { return a.close < b.close; });
    return closed;
}

// The tracker also holds levels that no row opened. Those have no entry to look up, so hasRow is
// tested before tag is used as an index into Blocks().
std::vector<int32_t> OpenBlocks(const BlockIndex& index) {
    std::vector<int32_t> open;
    for (const analysis::OpenBlock& b : index.Tracker().Open())
        if (b.hasRow) open.push_back(index.Blocks()[b.tag].openRow);
    return open;
}

void opens(int n) {
    for (int i = 0; i < n; ++i)
        qt_msg_open(0x20);
}
void closes(int n) {
    for (int i = 0; i < n; ++i)
        qt_msg_close(0x22);
}

// One stream and the blocks expected from it. Rows count from 0 in the order they reach the store,
// including text rows and link events.
struct BlockCase {
    const char* name;
    std::function<void(Decoded&)> feed;
    std::vector<Span> closed;   // in the order they closed
    std::vector<int32_t> open;  // the first rows of the blocks open at the end, outermost first
};

// Stamps everything 0, which is enough here because the block cases compare rows and not
// durations.
void Send(Decoded& d, const std::function<void()>& emit) {
    d.Feed(trace(emit), 0);
}

const BlockCase kBlockCases[] = {
    {"nested",
     [](Decoded& d) {
         // Rows 0 and 1 open, row 2 is a plain message, and rows 3 and 4 close: row 3 pairs with
         // row 1, row 4 with row 0.
         Send(d, [] {
             qt_msg_open(0x20);
             qt_msg_open(0x23);
             qt_msg(0x21);
             qt_msg_close(0x24);
             qt_msg_close(0x22);
         });
     },
     {{1, 3}, {0, 4}},
     {}},
    {"unclosed at the end",
     [](Decoded& d) {
         Send(d, [] {
             qt_msg_open(0x20);
             qt_msg(0x21);
             qt_msg_open(0x23);
             qt_msg_close(0x24);
             qt_msg(0x21);
         });
     },
     {{2, 3}},
     {0}},
    {"closed at level 0 closes nothing",
     [](Decoded& d) {
         // Row 0 closes where nothing is open, so the level stays 0 and the block after it must
         // still pair as rows 1 and 2.
         Send(d, [] {
             qt_msg_close(0x22);
             qt_msg_open(0x20);
             qt_msg_close(0x22);
         });
     },
     {{1, 2}},
     {}},
    {"capped at 32 levels: deeper blocks are not kept",
     [](Decoded& d) {
         Send(d, [] {
             opens(40);
             closes(40);
         });
     },
     [] {
         // Rows 0 to 39 open and rows 40 to 79 close. The block at depth d opens at row d - 1 and
         // closes at row 80 - d: depth 32 gives {31, 48}, the first to close, and depth 1 gives
         // {0, 79}. Rows 32 to 47 belong to the levels beyond the cap and yield no block.
         std::vector<Span> v;
         for (int32_t depth = 32; depth >= 1; --depth)
             v.push_back({depth - 1, 80 - depth});
         return v;
     }(),
     {}},
    {"text and a link event inside a block leave it open",
     [](Decoded& d) {
         Send(d, [] {
             qt_msg_open(0x20);
             qt_text("dbg\r\n");
         });
         // The text is row 1 and this note row 2, so the close sent afterwards is row 3. The level
         // has to survive both rows and the gap between the two streams.
         d.Note("Port /dev/ttyUSB0 lost", 1);
         Send(d, [] { qt_msg_close(0x22); });
     },
     {{0, 3}},
     {}},
    {"a level opened by an empty string has no block",
     [](Decoded& d) {
         // The empty string raises the level without making a row, so the message is row 0 and the
         // inner block rows 1 and 2. Row 3 then closes the outer level, for which there is no
         // block to report.
         Send(d, [] {
             qt_field_str(QT_OPEN, "");
             qt_msg(0x21);
             qt_msg_open(0x20);
             qt_msg_close(0x22);
             qt_msg_close(0x22);
         });
     },
     {{1, 2}},
     {}},
};

// The blocks of the rows from their levels, whichever way the rows are taken: one by one as
// they complete, in two parts, or by a pass; the last row is placed once the level after it is
// known.
TEST(RowAnswers, BlocksComeFromTheRowsLevels) {
    for (const BlockCase& c : kBlockCases) {
        SCOPED_TRACE(c.name);
        Decoded d;
        c.feed(d);
        const int32_t rows = d.rows.RowCount();
        for (int way = 0; way < 3; ++way) {
            SCOPED_TRACE(way);
            RowAnswers answers;
            if (way == 0) {
                answers.Follow(d.rows, rows, std::nullopt);
            } else if (way == 1) {
                // Cuts the rows midway, often inside a block: the five rows of "nested" are cut
                // after row 1, with both blocks still open, and the second call must carry on from
                // there.
                answers.Follow(d.rows, rows / 2, std::nullopt);
                answers.Follow(d.rows, rows, std::nullopt);
            } else {
                // Collect is called without a deadline, and for so few rows a single call is
                // expected to finish the pass.
                RowAnswersPass pass(d.rows, answers, rows, 2, nullptr);
                ASSERT_TRUE(pass.Collect());
            }
            // A row counts as taken even while its place among the blocks still waits for the
            // level after it.
            EXPECT_EQ(answers.Taken(), rows);
            // The level after the last row is not known yet: it may close a block, or not.
            answers.Follow(d.rows, rows, d.Level());
            EXPECT_EQ(ClosedBlocks(answers.Blocks()), c.closed);
            EXPECT_EQ(OpenBlocks(answers.Blocks()), c.open);
            EXPECT_FALSE(answers.Blocks().PendingRow());
        }
    }
}

TEST(RowAnswers, TheLastRowIsPlacedWhenTheLevelAfterItIsKnown) {
    Decoded d;
    Send(d, [] {
        qt_msg_open(0x20);
        qt_msg(0x21);
        qt_msg_close(0x22);
    });
    // A level given while the last row is not taken places nothing.
    RowAnswers answers;
    // The store already holds three rows, so the level 0 belongs after row 2. Row 1 is the last
    // one taken here and must stay pending instead of closing the block.
    answers.Follow(d.rows, 2, 0);
    EXPECT_EQ(answers.Blocks().PendingRow(), 1);
    // Row 2 supplies the level after row 1, which can now be placed. Row 2 takes over as the
    // pending row, and the block from row 0 is still open.
    answers.Follow(d.rows, 3, std::nullopt);
    EXPECT_EQ(answers.Blocks().PendingRow(), 2);
    EXPECT_EQ(OpenBlocks(answers.Blocks()), (std::vector<int32_t>{0}));
    // Messages are counted as soon as their rows are taken; only blocks and their durations wait
    // for the following level.
    EXPECT_EQ(answers.Statistics().Messages().size(), 3u);
    // No new rows this time, just the missing level: it falls from 1 to 0 after row 2, which
    // closes the block.
    answers.Follow(d.rows, 3, 0);
    EXPECT_EQ(ClosedBlocks(answers.Blocks()), (std::vector<Span>{{0, 2}}));
    const analysis::Statistics& stats = answers.Statistics();
    const uint32_t begin = stats.Lookup({false, false, 0, "Begin transaction"});
    ASSERT_NE(begin, analysis::MessageIndex::kNone);
    // The duration is credited to the message that opened the block, not to the one that closed
    // it.
    EXPECT_EQ(stats.Messages()[begin].durations.Count(), 1u);
}

// The simulator's trace, about 150 000 rows: blocks nested two deep, text rows, errors.
Decoded& SimulatedRows() {
    // Built on the first call and kept for the rest of the run, so callers share one object and
    // should only read it.
    static Decoded d;
    if (d.rows.RowCount() > 0) return d;
    TraceGenerator generator({7, false});
    int32_t now = 0;
    for (uint32_t uptime = 0; d.rows.RowCount() < 150000; uptime += 2) {
        std::string event;
        generator.Next(event, uptime);
        // Keeps the stamps from going back when an event's pieces outrun the uptime. An event of
        // 20 bytes at uptime 4 is stamped 4, 5 and 6, leaving now at 7; the next event, at uptime
        // 6, then starts at 7.
        now = std::max<int32_t>(now, static_cast<int32_t>(uptime));
        // Pieces of 9 bytes cut messages at arbitrary places, so the decoder has to join them
        // across calls.
        for (size_t at = 0; at < event.size(); at += 9)
            d.Feed(event.substr(at, 9), now++);
    }
    return d;
}

// What the statistics must say, straight from the rows: each message's rows by its text (the
// text before the first argument, or the whole text of a row without arguments), the numbers
// of their arguments as received, and each block's duration by pairing the rows after which
// the level rose with those after which it fell.
struct Direct {
    struct Message {
        std::vector<int32_t> rows;
        // Keyed by the argument's position. Arguments without a number add nothing, so positions
        // may be missing here.
        std::map<size_t, std::vector<std::pair<long double, int32_t>>> args;  // value, row
        // Durations of the blocks this message opened, in the order they closed.
        std::vector<uint32_t> durations;
    };
    std::map<std::string, Message> messages;
    int32_t textRows = 0;
};

// Works in two passes: the first groups rows under their message's name, the second walks the
// message rows again to pair blocks by level. Link events and text rows stay out of both, so they
// cannot disturb the pairing.
Direct DirectStatistics(const RowStore& rows, int32_t levelAfter) {
    Direct direct;
    std::vector<std::pair<int32_t, std::string>> open;
    std::vector<int32_t> messageRows;
    std::vector<std::string> names;
    for (int32_t r = 0; r < rows.RowCount(); ++r) {
        if (rows.IsLinkEvent(r)) continue;
        if (rows.IsTextRow(r)) {
            ++direct.textRows;
            continue;
        }
        RowValues::Record record;
        // The row's whole text serves as the name unless a record of its values is found, which
        // supplies the message text without the arguments.
        std::string name(rows.rowText.body(static_cast<size_t>(r)));
        Direct::Message* message = nullptr;
        if (rows.rowValues.Find(r, record)) {
            name = rows.rowValues.MessageText(record.shape);
            message = &direct.messages[name];
            const std::vector<TypedValue> values = rows.rowValues.Arguments(record);
            for (size_t i = 0; i < values.size(); ++i) {
                long double v = 0;
                if (analysis::argument_number({values[i], {}}, {}, v))
                    message->args[i].push_back({v, r});
            }
        } else {
            message = &direct.messages[name];
        }
        message->rows.push_back(r);
        messageRows.push_back(r);
        names.push_back(name);
    }
    for (size_t i = 0; i < messageRows.size(); ++i) {
        const int32_t r = messageRows[i];
        // A row opens a block if the next message row lies deeper and closes one if it lies
        // higher. With levels 0, 1, 1 and levelAfter 0, row 0 opens, row 1 does neither and row 2
        // closes the block of row 0.
        const int32_t level = rows.rowText.level(static_cast<size_t>(r));
        const int32_t next = i + 1 < messageRows.size()
                                 ? rows.rowText.level(static_cast<size_t>(messageRows[i + 1]))
                                 : levelAfter;
        if (next > level) open.emplace_back(r, names[i]);
        // A level may fall with no opening row on the stack, hence the check for empty before
        // back() is used.
        if (next < level && !open.empty()) {
            direct.messages[open.back().second].durations.push_back(
                static_cast<uint32_t>(rows.rowTime[static_cast<size_t>(r)] -
                                      rows.rowTime[static_cast<size_t>(open.back().first)]));
            open.pop_back();
        }
    }
    return direct;
}

void ExpectStatistics(const RowAnswers& answers, const RowStore& rows, const Direct& direct) {
    const analysis::Statistics& stats = answers.Statistics();
    // Plain text rows share a single entry however many there are, and have none if there are no
    // such rows.
    ASSERT_EQ(stats.Messages().size(), direct.messages.size() + (direct.textRows > 0 ? 1 : 0));
    size_t checkedArgs = 0, checkedBlocks = 0;
    for (const auto& [name, expected] : direct.messages) {
        SCOPED_TRACE(name);
        const uint32_t index = stats.Lookup({false, false, 0, name});
        ASSERT_NE(index, analysis::MessageIndex::kNone);
        const analysis::MessageStats& m = stats.Messages()[index];
        EXPECT_EQ(m.count, expected.rows.size());
        // The statistics number rows from 1 while Direct holds them from 0, hence the + 1 here and
        // for the rows of minimum and maximum.
        EXPECT_EQ(m.firstRow, static_cast<uint64_t>(expected.rows.front()) + 1);
        EXPECT_EQ(m.lastRow, static_cast<uint64_t>(expected.rows.back()) + 1);
        EXPECT_EQ(m.firstMs, rows.rowTime[static_cast<size_t>(expected.rows.front())]);
        for (const auto& [position, values] : expected.args) {
            ASSERT_LT(position, m.args.size());
            const analysis::ArgumentStats& a = m.args[position];
            EXPECT_EQ(a.count, values.size());
            auto lo = values.front(), hi = values.front();
            long double sum = 0;
            for (const auto& v : values) {
                // Strict comparisons keep the earliest row when a value repeats: if 3 is the
                // minimum in rows 2 and 8, row 2 is expected.
                if (v.first < lo.first) lo = v;
                if (v.first > hi.first) hi = v;
                sum += v.first;
            }
            EXPECT_EQ(a.min, lo.first);
            EXPECT_EQ(a.minRow, static_cast<uint64_t>(lo.second) + 1);
            EXPECT_EQ(a.max, hi.first);
            EXPECT_EQ(a.maxRow, static_cast<uint64_t>(hi.second) + 1);
            EXPECT_EQ(a.last, values.back().first);
            // The mean is rounded, unlike the extremes, which must match exactly. The tolerance is
            // relative, with a fixed part added so that a mean of 0 still has some room.
            EXPECT_NEAR(static_cast<double>(a.Mean()), static_cast<double>(sum / values.size()),
                        1e-9 * std::fabs(static_cast<double>(sum / values.size())) + 1e-9);
            ++checkedArgs;
        }
        std::vector<uint32_t> durations = expected.durations;
        EXPECT_EQ(m.durations.Count(), durations.size());
        if (durations.empty()) continue;
        std::sort(durations.begin(), durations.end());
        EXPECT_EQ(m.durations.Min(), durations.front());
        EXPECT_EQ(m.durations.Max(), durations.back());
        // The median is the nearest rank, with no interpolation: of 4 sorted durations it is index
        // (4 + 1) / 2 - 1 = 1, the second smallest; of 5 it is index 2.
        EXPECT_EQ(m.durations.Percentile(50), durations[(durations.size() + 1) / 2 - 1]);
        ++checkedBlocks;
    }
    // Without these two checks the test would also pass on rows that have no numeric arguments or
    // closed blocks to compare.
    EXPECT_GT(checkedArgs, 5u);
    EXPECT_GT(checkedBlocks, 1u);
    EXPECT_EQ(stats.Rows(), static_cast<uint64_t>(rows.RowCount() - rows.linkEvents.size()));
}

// The statistics of the viewer's rows agree with a direct computation over the same rows,
// taken as they complete (in runs, as ticks take them) and by a pass on workers over several
// slices.
TEST(RowAnswers, StatisticsAgreeWithADirectComputationOverTheSameRows) {
    Decoded& d = SimulatedRows();
    const int32_t count = d.rows.RowCount();
    // More than two slices' worth of rows, so that the pass has to join blocks and statistics
    // across slice borders.
    ASSERT_GT(count, 2 * RowAnswersPass::kSliceRows);
    const Direct direct = DirectStatistics(d.rows, d.Level());
    ASSERT_GT(direct.textRows, 0);

    RowAnswers followed;
    // Runs of 777 rows end at arbitrary places in the trace. No level is given until the call
    // after the loop, which places the last row.
    for (int32_t end = 0; end < count;) {
        end = std::min(count, end + 777);
        followed.Follow(d.rows, end, std::nullopt);
    }
    followed.Follow(d.rows, count, d.Level());
    ExpectStatistics(followed, d.rows, direct);

    RowAnswers passed;
    RowAnswersPass pass(d.rows, passed, count, 4, nullptr);
    // Collect returns false while rows remain to be merged. The pass does not know the level after
    // the last row, so Follow still has to supply it.
    while (!pass.Collect()) {
    }
    passed.Follow(d.rows, count, d.Level());
    ExpectStatistics(passed, d.rows, direct);
    EXPECT_EQ(passed.Blocks().Blocks().size(), followed.Blocks().Blocks().size());

    // Merged in steps whose time is always up (as the window merges between its events): each
    // step places a few hundred blocks' rows, and resumes inside a slice where the last ended.
    RowAnswers stepped;
    // The deadline given to Collect below has already passed, so each call does only its smallest
    // step. It must still make progress, or the loop would not end.
    RowAnswersPass steps(d.rows, stepped, count, 4, nullptr);
    int calls = 0;
    for (; !steps.Collect(std::chrono::steady_clock::time_point::min()); ++calls) {
    }
    // More than two calls for each full slice shows that merging really stopped and resumed inside
    // slices.
    EXPECT_GT(calls, 2 * (count / RowAnswersPass::kSliceRows));
    stepped.Follow(d.rows, count, d.Level());
    ExpectStatistics(stepped, d.rows, direct);
    EXPECT_EQ(stepped.Blocks().Blocks().size(), followed.Blocks().Blocks().size());
}

// A trace file's rows are known only by their texts: the splitter names them and reads their
// numbers.
TEST(RowAnswers, RowsKnownByTheirTextsAreTakenApart) {
    RowStore rows;
    rows.AppendRow("Begin transaction 5", 0);
    rows.AppendRow("Step 1", 2, 1);
    rows.AppendRow("Step 2", 4, 1);
    rows.AppendRow("End transaction, status 0", 9, 1);
    rows.AppendRow("Begin transaction 6", 10);
    analysis::TextSplitter splitter;
    // Has to come before Clear, which the splitter is moved into. "Step" is not registered, yet
    // its two rows must still be found under one name.
    splitter.AddMessageText("Begin transaction");
    RowAnswers answers;
    // The 4 limits splitting to rows 0 to 3. Row 4 is not split, so it does not add to the count
    // of "Begin transaction".
    answers.Clear(4, std::move(splitter));
    answers.Follow(rows, 5, 0);
    const analysis::Statistics& stats = answers.Statistics();
    const uint32_t step = stats.Lookup({false, false, 0, "Step"});
    ASSERT_NE(step, analysis::MessageIndex::kNone);
    EXPECT_EQ(stats.Messages()[step].count, 2u);
    ASSERT_EQ(stats.Messages()[step].args.size(), 1u);
    EXPECT_EQ(stats.Messages()[step].args[0].max, 2);
    const uint32_t begin = stats.Lookup({false, false, 0, "Begin transaction"});
    ASSERT_NE(begin, analysis::MessageIndex::kNone);
    EXPECT_EQ(stats.Messages()[begin].count, 1u) << "row 4 is decoded, not known by its text";
    // Row 3 is the last at level 1 before row 4 returns to level 0, so it closes the block of row
    // 0: 9 - 0 = 9 ms.
    EXPECT_EQ(stats.Messages()[begin].durations.Max(), 9u);
}

}  // namespace
