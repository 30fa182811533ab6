// SPDX-License-Identifier: MIT
// The session's answers as the window asks for them: the quick filter narrowing the list and
// the time-line, folded blocks, bookmarks kept through a capture, the statistics of loaded rows,
// and the stop at a match while a target sends 1 MB/s.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "links/link.h"
#include "tests/gui/session/session_fixture.h"
#include "tests/support/trace_builder.h"

namespace {

using namespace std::chrono_literals;
using testing_support::trace;

constexpr const char* kMessages =
    "#define MSG_TEMP 0x0102 // Temperature\n"
    "#define MSG_BEGIN 0x0200 /* Begin transaction */\n"
    "#define MSG_STEP 0x0201 /* Step */\n"
    "#define MSG_END 0x0202 /* End transaction */\n"
    "#define MSG_FAULT 0x0300 /* Fault */\n";

void Transaction(int32_t id, int steps) {
    qt_msg_open(0x0200);
    qt_i32(id);
    for (int s = 0; s < steps; ++s) {
        qt_msg(0x0201);
        qt_i32(s);
    }
    qt_msg_close(0x0202);
}

class AnswersSession : public SessionTest {
  protected:
    void Receive(const std::string& bytes, int32_t rows) {
        pty.Write(bytes);
        ASSERT_TRUE(TickUntil([&] { return session->Rows().RowCount() >= rows; }))
            << session->Rows().RowCount() << " of " << rows;
        // A tick without bytes completes the last row.
        Tick();
    }
    using Status = TraceSession::FileCommandEnd::Status;
    // A file command run to its end: how it ended.
    Status Run(void (TraceSession::*command)(const std::string&, TraceSession::FileCommandDone),
               const std::string& path) {
        return RunFileCommand([&](TraceSession::FileCommandDone done) {
                   (session.get()->*command)(path, std::move(done));
               })
            .status;
    }
    std::vector<std::string> Listed() const {
        std::vector<std::string> texts;
        for (long p = 0; p < ItemCount(); ++p)
            texts.push_back(ItemText(p));
        return texts;
    }
};

// The quick filter narrows the list to its rows as the rows stand now and as they come, on top
// of the exclusive option; the time-line marks only those; an empty text lists all again, and
// an expression that does not compile changes nothing. The link and the settings stay as they
// are.
TEST_F(AnswersSession, TheQuickFilterNarrowsTheListAndTheTimeLine) {
    StartOnPty(kMessages);
    Receive(trace([] {
                qt_msg(0x0102), qt_i32(21);
                Transaction(1, 2);
                qt_msg(0x0102), qt_i32(22);
            }),
            6);
    const ConfigRecord before = config;
    ASSERT_TRUE(session->SetQuickFilter("temp"));
    ASSERT_TRUE(RowWorkDone());
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Temperature 21", "Temperature 22"}));
    EXPECT_EQ(session->QuickFilterCount(), "2 of 6 rows");
    while (!session->FoldMarks(INT32_MAX)) {
    }
    EXPECT_EQ(session->Marks().FoldedCount(), 2);

    // New rows: listed when complete and matching.
    Receive(trace([] {
                qt_msg(0x0201), qt_i32(9);
                qt_msg(0x0102), qt_i32(23);
            }),
            8);
    EXPECT_EQ(Listed().back(), "Temperature 23");
    EXPECT_EQ(ItemCount(), 3);
    EXPECT_EQ(session->QuickFilterCount(), "3 of 8 rows");

    EXPECT_FALSE(session->SetQuickFilter("/("));
    EXPECT_EQ(session->QuickFilterText(), "temp");
    ASSERT_TRUE(session->SetQuickFilter(wxString::FromUTF8("/^ »  step")));
    ASSERT_TRUE(RowWorkDone());
    EXPECT_EQ(Listed(), (std::vector<std::string>{" \xC2\xBB  Step 0", " \xC2\xBB  Step 1"}));

    // With the exclusive option: rows that pass both.
    SetFilter(config.filters[0], true, "step 1|temp", wxColour(255, 0, 0));
    config.fltExclusive = true;
    session->ApplyConfiguration(true, {false, config.configName, config.Port, config.Baud});
    ASSERT_TRUE(RowWorkDone());
    EXPECT_EQ(Listed(), (std::vector<std::string>{" \xC2\xBB  Step 1"}));
    config.fltExclusive = false;
    session->ApplyConfiguration(true, {true, config.configName, config.Port, config.Baud});
    ASSERT_TRUE(RowWorkDone());

    ASSERT_TRUE(session->SetQuickFilter(""));
    ASSERT_TRUE(RowWorkDone());
    EXPECT_EQ(ItemCount(), 8);
    EXPECT_EQ(session->QuickFilterCount(), "");
    EXPECT_TRUE(session->Receiving());
    EXPECT_EQ(config.Port, before.Port);
}

// At many rows the matching runs on the workers and the list shows the first matched runs
// while the rest are still being matched; a newer text cancels the pass.
TEST_F(AnswersSession, TheQuickFilterMatchesManyRowsOnWorkers) {
    Start();
    RowStore rows;
    constexpr int32_t kRows = 300000;
    for (int32_t i = 0; i < kRows; ++i)
        rows.ListRow(rows.AppendRow(
            i % 1000 == 0 ? "Error: CRC " + std::to_string(i) : "Sensor " + std::to_string(i), i));
    session->LoadRows(std::move(rows), false);
    ASSERT_TRUE(RowWorkDone());
    ASSERT_TRUE(session->SetQuickFilter("sens"));
    ASSERT_TRUE(session->SetQuickFilter("crc"));  // at once: the first pass is cancelled
    EXPECT_TRUE(session->RowsInUse());
    ASSERT_TRUE(RowWorkDone());
    EXPECT_EQ(ItemCount(), kRows / 1000);
    EXPECT_EQ(ItemText(1), "Error: CRC 1000");
    EXPECT_EQ(session->QuickFilterCount(), "300 of 300,000 rows");
}

// A block folds to its first row and opens again; a command folds every block of one message;
// the first row's tool tip tells the duration and rows, and the Row column's marker the state.
TEST_F(AnswersSession, BlocksFoldToTheirFirstRow) {
    StartOnPty(kMessages);
    pty.Write(trace([] { Transaction(1, 2); }));
    ASSERT_TRUE(TickUntil([&] { return session->Rows().RowCount() >= 2; }));
    std::this_thread::sleep_for(20ms);
    pty.Write(trace([] {
        Transaction(2, 1);
        qt_msg_open(0x0200);  // never closed
        qt_i32(3);
        qt_msg(0x0201), qt_i32(0);
    }));
    ASSERT_TRUE(TickUntil([&] { return session->Rows().RowCount() >= 9; }));
    Tick();
    // Rows: 0 Begin 1, 1-2 Step, 3 End, 4 Begin 2, 5 Step, 6 End, 7 Begin 3, 8 Step.
    ASSERT_EQ(session->Answers().Blocks().Blocks().size(), 3u);
    EXPECT_EQ(session->ItemMarks(0), "\u25BE");
    EXPECT_EQ(session->ItemMarks(1), "");
    EXPECT_EQ(session->ItemMarks(7), "\u25BF") << "not closed: shown open";
    const std::string tip = session->ItemToolTip(0).utf8_string();
    EXPECT_NE(tip.find("Begin transaction 1 \u2026 "), std::string::npos) << tip;
    EXPECT_NE(tip.find(" ms, 4 rows\nDuration: between the reception"), std::string::npos) << tip;
    EXPECT_NE(session->ItemToolTip(7).utf8_string().find("open, 2 rows so far"), std::string::npos);
    EXPECT_EQ(session->ItemToolTip(1), "");

    EXPECT_TRUE(session->FoldBlock(0, true));
    EXPECT_EQ(ItemCount(), 6);
    EXPECT_EQ(ItemText(1), "Begin transaction 2");
    EXPECT_EQ(session->ItemMarks(0), "\u25B8");
    EXPECT_FALSE(session->FoldBlock(0, true)) << "folded already";
    EXPECT_FALSE(session->FoldBlock(4, true)) << "not closed";
    EXPECT_FALSE(session->FoldBlock(2, true)) << "no block begins there";
    EXPECT_TRUE(session->ToggleFold(0));
    EXPECT_EQ(ItemCount(), 9);

    EXPECT_EQ(session->FoldAllLike(4, true), 2);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Begin transaction 1", "Begin transaction 2",
                                                  "Begin transaction 3", " \xC2\xBB  Step 0"}));
    // Rows that come after a fold are listed below it.
    Receive(trace([] { qt_msg_close(0x0202); }), 10);
    EXPECT_EQ(ItemCount(), 5);
    EXPECT_EQ(session->FoldAllLike(0, false), 2);
    EXPECT_EQ(ItemCount(), 10);
    // A clear forgets the folds with the rows.
    session->Clear();
    EXPECT_TRUE(session->Answers().Blocks().Blocks().empty());
}

// Bookmarks go into a saved capture and come back with it, whether the packets are kept in
// memory or the flight recorder wrote the trace.
TEST_F(AnswersSession, BookmarksAreKeptWithACapture) {
    for (const bool recorded : {false, true}) {
        SCOPED_TRACE(recorded ? "recorded" : "in memory");
        recording.folder = recorded ? files.file("captures") : "";
        StartOnPty(kMessages);
        Receive(trace([] {
                    qt_msg(0x0102), qt_i32(1);
                    Transaction(7, 1);
                    qt_msg(0x0102), qt_i32(2);
                }),
                5);
        EXPECT_TRUE(session->ToggleBookmarks({1, 4}));
        EXPECT_EQ(session->ItemMarks(1), "\u25BE\u2605");
        EXPECT_EQ(session->NextBookmark(1, false), 4);
        EXPECT_EQ(session->NextBookmark(4, false), 1);
        EXPECT_EQ(session->NextBookmark(-1, true), 4);
        const std::string path = files.file(recorded ? "recorded.qscap" : "kept.qscap");
        ASSERT_EQ(Run(&TraceSession::SaveCapture, path), Status::kDone);

        session->Clear();
        EXPECT_TRUE(session->RowBookmarks().Rows().empty());
        ASSERT_EQ(Run(&TraceSession::OpenCapture, path), Status::kDone);
        ASSERT_TRUE(RowWorkDone());
        EXPECT_EQ(session->RowBookmarks().Rows(), (std::vector<int32_t>{1, 4}));
        EXPECT_EQ(ItemText(4), "Temperature 2");
        // Saved again from the opened capture: still there, once.
        const std::string again = files.file(recorded ? "again-r.qscap" : "again-m.qscap");
        ASSERT_EQ(Run(&TraceSession::SaveCapture, again), Status::kDone);
        session->Clear();
        ASSERT_EQ(Run(&TraceSession::OpenCapture, again), Status::kDone);
        EXPECT_EQ(session->RowBookmarks().Rows(), (std::vector<int32_t>{1, 4}));
        session.reset();
        link_close();
    }
}

// Loaded rows are taken by the statistics on workers; blocks from the trace file's levels.
TEST_F(AnswersSession, LoadedRowsAreCounted) {
    Start();
    const std::string path = files.write(
        "t.trace",
        "Timestamp,Level,Message\r\n0.000,1,Begin transaction 5\r\n0.002,2,Step 1\r\n"
        "0.012,2,End transaction 0\r\n0.020,1,Temperature 21\r\n0.030,1,Temperature 25\r\n");
    ASSERT_EQ(Run(&TraceSession::LoadTraceFile, path), Status::kDone);
    ASSERT_TRUE(RowWorkDone());
    const analysis::Statistics& stats = session->Answers().Statistics();
    EXPECT_EQ(stats.Rows(), 5u);
    const uint32_t temperature = stats.Lookup({false, false, 0, "Temperature"});
    ASSERT_NE(temperature, analysis::MessageIndex::kNone);
    EXPECT_EQ(stats.Messages()[temperature].count, 2u);
    EXPECT_EQ(stats.Messages()[temperature].args.at(0).max, 25);
    const uint32_t begin = stats.Lookup({false, false, 0, "Begin transaction"});
    ASSERT_NE(begin, analysis::MessageIndex::kNone);
    EXPECT_EQ(stats.Messages()[begin].durations.Max(), 12u);
    EXPECT_GT(observer.answersChanged, 0);
}

// A target sending 1 MB/s: the first row that the stop expression matches stops auto scroll
// and is told, once; reception goes on and every row arrives.
TEST_F(AnswersSession, StopAtAMatchStopsAtTheFirstMatchAt1MBPerSecond) {
    StartOnPty(kMessages);
    ASSERT_FALSE(session->SetStopExpression("/fault("));
    ASSERT_TRUE(session->SetStopExpression("fault"));
    constexpr int32_t kRows = 125000;  // 8 bytes each: 1 MB
    constexpr int32_t kFirstFault = 70001;
    std::string stream;
    for (int32_t i = 0; i < kRows; ++i)
        stream += trace([i] {
            qt_msg(i == kFirstFault || i == kFirstFault + 5000 ? 0x0300 : 0x0102);
            qt_i32(i);
        });
    ASSERT_EQ(stream.size(), 1'000'000u);
    std::atomic<bool> written{false};
    std::thread writer([&] {
        // 10 KB every 10 ms.
        const auto start = std::chrono::steady_clock::now();
        for (size_t at = 0; at < stream.size(); at += 10000) {
            pty.Write(stream.substr(at, 10000));
            std::this_thread::sleep_until(start + (at / 10000 + 1) * 10ms);
        }
        written = true;
    });
    const bool all = TickUntil(
        [&] {
            return written && session->Rows().RowCount() >= kRows && session->QueuedPackets() == 0;
        },
        30s);
    writer.join();
    ASSERT_TRUE(all) << session->Rows().RowCount();
    Tick();
    ASSERT_EQ(observer.stops.size(), 1u);
    EXPECT_EQ(observer.stops[0].first, kFirstFault);
    EXPECT_EQ(observer.stops[0].second, kFirstFault) << "its list position";
    EXPECT_EQ(session->StoppedRow(), kFirstFault);
    EXPECT_FALSE(session->AutoScroll());
    EXPECT_EQ(session->StopText(), "Stopped at row 70,002: Fault 70001");
    EXPECT_EQ(session->Rows().RowCount(), kRows) << "nothing lost";
    EXPECT_EQ(ItemText(kRows - 1), "Temperature 124999");
    // Auto scroll on again: the next match would stop again.
    session->SetAutoScroll(true);
    Receive(trace([] { qt_msg(0x0300), qt_i32(1); }), kRows + 1);
    ASSERT_EQ(observer.stops.size(), 2u);
    EXPECT_EQ(observer.stops[1].first, kRows);
}

}  // namespace
