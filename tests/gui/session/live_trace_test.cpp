// SPDX-License-Identifier: MIT
// Live trace data from a pseudo-terminal through the session, as the decode timer's ticks take
// it: listed, nested and coloured rows, a clear in the middle of a field, pausing with the
// reception clock, a file loaded while live, and a reception queue too full to keep up.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "links/link.h"
#include "tests/gui/session/session_fixture.h"
#include "tests/support/local_time.h"
#include "tests/support/trace_builder.h"

namespace {

using namespace std::chrono_literals;
using testing_support::trace;

constexpr const char* kMessages =
    "#define MSG_TEMP 0x0102 // Temperature\n"
    "#define MSG_BEGIN 0x0200 /* Begin */\n"
    "#define MSG_STEP 0x0201 /* Step */\n"
    "#define MSG_END 0x0202 /* End */\n"
    "#define MSG_ERROR 0x0300 /* Error count */\n";

class LiveTrace : public SessionTest {
  protected:
    // Ticks until the session holds count rows and the queue is empty.
    bool TickForRows(int32_t count) {
        return TickUntil(
            [&] { return session->Rows().RowCount() >= count && session->QueuedPackets() == 0; });
    }
    // Waits, without ticking, until the reception thread has queued something.
    bool Queued() {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (session->QueuedPackets() == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        return session->QueuedPackets() > 0;
    }
    std::string Background(long position) {
        wxColour background, text;
        return session->ItemColours(position, background, text)
                   ? background.GetAsString(wxC2S_HTML_SYNTAX).utf8_string()
                   : "none";
    }
    std::string TextColour(long position) {
        wxColour background, text;
        return session->ItemColours(position, background, text)
                   ? text.GetAsString(wxC2S_HTML_SYNTAX).utf8_string()
                   : "none";
    }
};

TEST_F(LiveTrace, MessagesBecomeListedRowsInTheFormatsOfTheMomentTheyComplete) {
    StartOnPty(kMessages);
    EXPECT_FALSE(Tick().refreshTimeLine) << "no rows, and not yet five quiet ticks";
    pty.Write(trace([] {
        qt_msg(0x0102);
        qt_i32(1000);
    }));
    bool refresh = false;
    ASSERT_TRUE(TickUntil([&] {
        refresh = refresh || lastTick.refreshTimeLine;
        return ItemCount() == 1;
    }));
    EXPECT_EQ(ItemText(0, 0), "1");
    EXPECT_EQ(ItemText(0), "Temperature 1000");
    EXPECT_EQ(ItemText(0, 2), "0.000");
    EXPECT_TRUE(refresh) << "rows exist: the time-line is due";

    // The signed format changes between the message number and its value.
    pty.Write(trace([] { qt_msg(0x0102); }));
    ASSERT_TRUE(TickForRows(2));
    config.fmtSigned = 1;
    pty.Write(trace([] { qt_i32(1000); }));
    ASSERT_TRUE(TickUntil([&] { return ItemCount() == 2 && ItemText(1) == "Temperature 3e8"; }))
        << ItemText(1);
    EXPECT_EQ(ItemText(0), "Temperature 1000") << "decoded rows keep their text";
}

TEST_F(LiveTrace, NestingPlainTextAndClear) {
    StartOnPty(kMessages);
    pty.Write(trace([] {
        qt_msg_open(0x0200);
        qt_u8(1);
        qt_msg(0x0201);
        qt_text("dbg: inside\r\n");
        qt_msg_open(0x0200);  // level 2 from here on, until a clear
        qt_u8(2);
    }));
    ASSERT_TRUE(TickForRows(4));
    ASSERT_EQ(ItemCount(), 4);
    EXPECT_EQ(ItemText(0), "Begin 1");
    EXPECT_EQ(ItemText(1), " \u00BB  Step");
    EXPECT_EQ(ItemText(2), "dbg: inside") << "the line end ends the row";
    EXPECT_EQ(ItemText(3), " \u00BB  Begin 2");

    pty.Write("more");  // a text row that a clear closes
    ASSERT_TRUE(TickForRows(5));
    const int cleared = observer.cleared;
    session->Clear();
    EXPECT_EQ(ItemCount(), 0);
    EXPECT_EQ(observer.cleared, cleared + 1) << "the window hides the time-line";
    EXPECT_FALSE(session->Pump().state.textRowOpen);

    pty.Write(trace([] {
        qt_text("after");
        qt_msg(0x0201);
    }));
    ASSERT_TRUE(TickForRows(2));
    ASSERT_EQ(ItemCount(), 2);
    EXPECT_EQ(ItemText(0), "after") << "a new text row, not the one open before the clear";
    EXPECT_EQ(ItemText(1), "Step") << "level 0 after the clear";
}

// Clear empties the rows, the list, the queue and the packets, and starts the reception clock
// again at 0 with the time of day of that moment.
TEST_F(LiveTrace, ClearEmptiesRowsListAndQueueAndRestartsTheClock) {
    StartOnPty(kMessages);
    pty.Write(trace([] { qt_msg(0x0201); }));
    ASSERT_TRUE(TickForRows(1));
    pty.Write(trace([] { qt_msg(0x0201); }));
    ASSERT_TRUE(Queued());
    ASSERT_TRUE(TickUntil([&] { return session->ClockTime() >= 100; }));
    const bool paused = session->Paused();

    const int32_t dayBefore = testing_support::local_ms_of_day();
    const auto clearedAt = std::chrono::steady_clock::now();
    session->Clear();
    const int32_t dayAfter = testing_support::local_ms_of_day();
    EXPECT_EQ(session->Rows().RowCount(), 0);
    EXPECT_EQ(session->Rows().ListedCount(), 0);
    EXPECT_EQ(ItemCount(), 0);
    EXPECT_EQ(list.calls.back(), "delete");
    EXPECT_EQ(session->QueuedPackets(), 0u);
    EXPECT_EQ(session->Packets().PacketCount(), 0u);
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - clearedAt)
                           .count();
    EXPECT_LE(session->ClockTime(), since + 1);
    if (dayAfter >= dayBefore) {
        EXPECT_GE(session->ClockWallBase(), dayBefore);
        EXPECT_LE(session->ClockWallBase(), dayAfter);
    }
    EXPECT_EQ(session->Paused(), paused) << "the link stays as it was";
    EXPECT_TRUE(link_isopen());
}

// A clear between two packets of one field: the field goes on. A value field completes into a
// new row (a continuation into the placeholder row), the rest of a string whose row went is
// dropped up to its zero byte, and the reception queue and clock start again.
TEST_F(LiveTrace, AClearInTheMiddleOfAFieldLetsTheFieldGoOn) {
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string before;
        std::string after;
        std::vector<std::string> rows;
    } cases[] = {
        {"a message number", "\xCC\x02"s, "\x01\xD4\xE8\x03\x00\x00"s, {"Temperature 1000"}},
        {"a continued value", "\xCC\x01\x00\xEC\x02\x00\xD4\xE8"s, "\x03\x00\x00"s, {"[?] 1000"}},
        {"a string", "\xCC\x01\x00\xDBxy"s, "z\x00"s + "after", {"after"}},
    };
    StartOnPty(kMessages);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pty.Write(c.before);
        ASSERT_TRUE(Queued());
        ASSERT_TRUE(TickUntil([&] { return session->QueuedPackets() == 0; }));
        session->Clear();
        EXPECT_EQ(session->Rows().RowCount(), 0);
        EXPECT_EQ(session->Pump().state.decoder.nestLevel, 0);
        EXPECT_LT(session->ClockTime(), 1000) << "the clock starts again";
        pty.Write(c.after);
        ASSERT_TRUE(TickUntil([&] { return RowTexts() == c.rows; })) << RowTexts().size();
        EXPECT_EQ(session->Rows().rowTime[0], 0) << "the first row after the clear is row 0";
        session->Clear();
    }
}

TEST_F(LiveTrace, TenThousandLevelsShowThirtyTwoMarkersAndTheLevelsBeyond) {
    StartOnPty(kMessages);
    pty.Write(trace([] {
        for (int i = 0; i < 10000; ++i)
            qt_field_str(QT_OPEN, "");  // each raises the level and shows nothing
        for (int i = 0; i < 100; ++i)
            qt_msg(0x0201);
    }));
    ASSERT_TRUE(TickForRows(100));
    std::string markers;
    for (int i = 0; i < 32; ++i)
        markers += " \u00BB  ";
    EXPECT_EQ(ItemText(99), markers + "[+9968] Step");
    // The store keeps each row's level, not its indentation.
    size_t bytes = 0;
    for (size_t row = 0; row < 100; ++row)
        bytes += session->Rows().rowText.body(row).size();
    EXPECT_EQ(bytes, 100 * std::string("Step").size());
}

// The decode timer follows NextTickMs: ticks in batches while bytes are queued, one a second
// at most while reception runs and nothing arrives, none while paused and idle; the bytes that
// come while no tick is due wake the session, once each time it went quiet.
TEST_F(LiveTrace, TicksAreDueOnlyWhileSomethingCanChangeAndArrivalsWakeTheSession) {
    StartOnPty(kMessages);
    ASSERT_TRUE(TickUntil([&] { return session->NextTickMs().has_value(); }));
    EXPECT_LE(*session->NextTickMs(), kQuietTickMs) << "the link is judged once a second";

    ASSERT_TRUE(session->TogglePause());
    EXPECT_FALSE(session->NextTickMs().has_value()) << "paused and idle: nothing can change";
    ASSERT_FALSE(session->TogglePause());
    const int woken = observer.wakeUps;
    ASSERT_TRUE(session->NextTickMs().has_value());  // armed: the next bytes wake the session
    pty.Write(trace([] { qt_msg(0x0102); }));
    ASSERT_TRUE(TickUntil([&] { return observer.wakeUps > woken; }));
    EXPECT_EQ(observer.wakeUps, woken + 1);
    ASSERT_TRUE(TickForRows(1));
    // More bytes while nothing was armed since: no wake-up, a tick in a batch's time.
    pty.Write(trace([] { qt_msg(0x0102); }));
    ASSERT_TRUE(Queued());
    EXPECT_EQ(session->NextTickMs(), kTickPeriodMs);
    observer.RunPosted();
    EXPECT_EQ(observer.wakeUps, woken + 1);
}

TEST_F(LiveTrace, WhilePausedQueuedPacketsAreDecodedButTheTimeLineIsNotRefreshed) {
    StartOnPty(kMessages);
    // Without a tick the packets stay queued until after the pause.
    pty.Write(trace([] {
        qt_msg(0x0102);
        qt_i32(5);
    }));
    ASSERT_TRUE(Queued());
    ASSERT_TRUE(session->TogglePause());
    bool refreshed = false;
    ASSERT_TRUE(TickUntil([&] {
        refreshed = refreshed || lastTick.refreshTimeLine;
        return ItemCount() == 1;
    }));
    EXPECT_EQ(ItemText(0), "Temperature 5");
    // Five quiet ticks and more would have asked for it if not paused.
    for (int tick = 0; tick < 8; ++tick)
        refreshed = refreshed || Tick().refreshTimeLine;
    EXPECT_FALSE(refreshed);

    ASSERT_FALSE(session->TogglePause());
    EXPECT_TRUE(TickUntil([&] { return lastTick.refreshTimeLine; }));
}

TEST_F(LiveTrace, WithTheExclusiveOptionOnlyMatchingRowsAreListedUnderTheirOwnNumbers) {
    SetFilter(config.filters[0], true, "error count 7", wxColour(255, 0, 0));
    SetFilter(config.filters[1], true, "^step", wxColour(128, 255, 128));
    config.fltExclusive = true;
    StartOnPty(kMessages);
    pty.Write(trace([] {
        qt_msg(0x0102);
        qt_i32(1);
        qt_text("dbg: error count 7\r\n");  // text rows are not tested: unlisted
        qt_msg(0x0201);
        qt_msg(0x0300);
    }));
    ASSERT_TRUE(TickForRows(4));
    ASSERT_EQ(ItemCount(), 1);
    EXPECT_EQ(ItemText(0, 0), "3");
    EXPECT_EQ(ItemText(0), "Step");
    EXPECT_EQ(Background(0), "#80FF80");
    EXPECT_EQ(TextColour(0), "#000000");

    // The error row passes once its argument has come.
    pty.Write(trace([] { qt_i32(7); }));
    ASSERT_TRUE(TickUntil([&] { return ItemCount() == 2; }));
    EXPECT_EQ(ItemText(1, 0), "4");
    EXPECT_EQ(ItemText(1), "Error count 7");
    EXPECT_EQ(Background(1), "#FF0000");
    EXPECT_EQ(TextColour(1), "#FFFFFF");
    EXPECT_EQ(session->Rows().RowCount(), 4) << "unlisted rows stay in the store";
}

// Pausing closes the link and stops the clock; resuming opens it again and lets the clock go on
// from where it stood, so the rows after the pause continue from its time.
TEST_F(LiveTrace, PauseAndResumeStopTheClockWithTheLink) {
    StartOnPty(kMessages);
    const wxString listening = "Listening at " + pty.device() + " : 115200";
    EXPECT_EQ(session->LinkText(), listening);
    const auto active = std::chrono::steady_clock::now();  // the first row's stamp is later
    pty.Write(trace([] { qt_msg(0x0201); }));
    ASSERT_TRUE(TickForRows(1));

    const int changes = observer.linkChanges;
    ASSERT_TRUE(session->TogglePause());
    const auto pausedAt = std::chrono::steady_clock::now();
    EXPECT_FALSE(link_isopen());
    EXPECT_EQ(session->LinkText(), "Paused");
    EXPECT_EQ(observer.linkChanges, changes + 1);
    const int32_t frozen = session->ClockTime();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(session->ClockTime(), frozen);

    ASSERT_FALSE(session->TogglePause());
    const auto resumedAt = std::chrono::steady_clock::now();
    EXPECT_TRUE(link_isopen());
    EXPECT_EQ(session->LinkText(), listening);
    EXPECT_EQ(observer.linkChanges, changes + 2);
    pty.Write(trace([] { qt_msg(0x0201); }));
    ASSERT_TRUE(TickForRows(2));
    const auto written = std::chrono::steady_clock::now();
    const auto ms = [](auto span) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
    };
    const int32_t apart = session->Rows().rowTime[1] - session->Rows().rowTime[0];
    // The margin covers the whole-millisecond stamps and a loaded machine, far below the pause.
    EXPECT_LE(apart, ms(pausedAt - active) + ms(written - resumedAt) + 50)
        << "the 300 ms of the pause are not counted";
}

// The time of day is the system clock's, whatever the pauses: each row shows the moment it came
// (within the clock's resolution and a tick's delay), also after a pause of 2 s, and so does a
// capture of them saved and opened again.
TEST_F(LiveTrace, TheTimeOfDayOfEveryRowIsTheSystemClocksAfterPauses) {
    StartOnPty(kMessages);
    session->ShowTimeOfDay();
    const auto shown = [&](long position) {
        const RowStore& rows = session->Rows();
        const int32_t time = rows.rowTime[static_cast<size_t>(rows.RowAt(position))];
        return time - session->RowTimeOffsets().At(time);
    };
    std::vector<std::pair<int32_t, int32_t>> windows;  // before writing, after decoding
    for (int round = 0; round < 3; ++round) {
        if (round > 0) {
            ASSERT_TRUE(session->TogglePause());
            std::this_thread::sleep_for(round == 1 ? 2s : 300ms);
            ASSERT_FALSE(session->TogglePause());
        }
        const int32_t before = testing_support::local_ms_of_day();
        pty.Write(trace([] { qt_msg(0x0201); }));
        ASSERT_TRUE(TickForRows(round + 1));
        windows.emplace_back(before, testing_support::local_ms_of_day());
    }
    if (windows.back().second < windows.front().first) GTEST_SKIP() << "across midnight";
    const auto check = [&](const char* what) {
        for (long row = 0; row < 3; ++row) {
            SCOPED_TRACE(std::string(what) + ", row " + std::to_string(row));
            EXPECT_GE(shown(row), windows[static_cast<size_t>(row)].first - 2);
            EXPECT_LE(shown(row), windows[static_cast<size_t>(row)].second + 2);
        }
    };
    check("live");

    const std::string path = files.file("paused.qscap");
    using Status = TraceSession::FileCommandEnd::Status;
    ASSERT_EQ(RunFileCommand([&](auto done) { session->SaveCapture(path, done); }).status,
              Status::kDone);
    ASSERT_EQ(RunFileCommand([&](auto done) { session->OpenCapture(path, done); }).status,
              Status::kDone);
    ASSERT_EQ(session->Rows().RowCount(), 3);
    check("the capture");
}

// A trace file opened while the link delivers: its rows replace the trace and reception
// pauses; after Resume the rows the link delivers follow a note of when the live trace began,
// their times going on from the file's last time, never back.
TEST_F(LiveTrace, AFileLoadedWhileLiveIsFollowedByTheLinksRowsWithTimesThatGoOn) {
    StartOnPty(kMessages);
    pty.Write(trace([] { qt_text("open text row"); }));
    ASSERT_TRUE(TickForRows(1));

    const std::string file =
        files.write("in.trace", "1.000,1,\"boot\"\r\n8.111,2,\"step\"\r\n2.000,1,\"late\"\r\n");
    const TraceSession::FileCommandEnd end =
        RunFileCommand([&](auto done) { session->LoadTraceFile(file, done); });
    EXPECT_EQ(end.status, TraceSession::FileCommandEnd::Status::kDone);
    EXPECT_TRUE(MatchingDone());
    ASSERT_EQ(ItemCount(), 3);
    EXPECT_TRUE(session->Paused());
    EXPECT_FALSE(link_isopen()) << "the link is let go";
    EXPECT_EQ(session->LinkText(), "Paused: in.trace opened");
    // The time-line ends at the file's last time, and the clock stands still while paused.
    EXPECT_GE(session->Elapsed(), 8111);
    EXPECT_LT(session->Elapsed(), 8111 + 100);

    ASSERT_FALSE(session->TogglePause());
    pty.Write(trace([] { qt_text("after\n"); }));
    ASSERT_TRUE(TickUntil([&] { return ItemCount() == 5; }));
    EXPECT_EQ(ItemText(0), "boot");
    EXPECT_EQ(ItemText(1), " \u00BB  step");
    EXPECT_EQ(ItemText(3).rfind("\u25C6 Live trace from ", 0), 0u) << ItemText(3);
    EXPECT_EQ(ItemText(3).size(), std::string("\u25C6 Live trace from 12:34:56").size());
    EXPECT_EQ(ItemText(4), "after") << "a row of its own, not the text row open before";
    EXPECT_EQ(ItemText(4, 0), "5");
    const RowStore& rows = session->Rows();
    EXPECT_GE(rows.rowTime[3], 8111) << "the live rows begin at the file's last time";
    EXPECT_GE(rows.rowTime[4], rows.rowTime[3]);
    EXPECT_LT(rows.rowTime[4], 8111 + 5000);
    EXPECT_GE(session->Elapsed(), rows.rowTime[4]);
}

// A reception queue far smaller than what arrives while nothing takes it: what did not fit is
// dropped and said in a row of its own, in its place, and what came later follows.
TEST_F(LiveTrace, BytesTheFullQueueDroppedAreSaidInARow) {
    config.Port = pty.device();
    config.Baud = 115200;
    Start(16 << 10);
    ASSERT_TRUE(link_isopen());
    std::string sent;
    // Lone CRs, which stay text: the bytes kept are the texts of the rows.
    for (int i = 0; sent.size() < (1u << 20); ++i)
        sent += "row " + std::to_string(i) + "\r";
    pty.Write(sent);  // no tick meanwhile: the queue fills
    std::this_thread::sleep_for(100ms);

    const std::regex loss("([0-9]+) bytes lost: reader too slow");
    size_t kept = 0;
    uint64_t lost = 0;
    int lossRows = 0;
    const auto count = [&] {
        kept = 0;
        lost = 0;
        lossRows = 0;
        for (const std::string& text : RowTexts()) {
            std::smatch number;
            if (std::regex_match(text, number, loss)) {
                lost += std::stoull(number[1]);
                ++lossRows;
            } else {
                kept += text.size();
            }
        }
        return kept + lost == sent.size();
    };
    ASSERT_TRUE(TickUntil(count, 10s)) << kept << " + " << lost << " of " << sent.size();
    EXPECT_GT(lossRows, 0);
    EXPECT_EQ(session->Rows().ListedCount(), session->Rows().RowCount()) << "listed as any row";
    EXPECT_EQ(RowTexts().front().compare(0, 12, sent, 0, 12), 0) << "the beginning was kept";

    pty.Write("after");
    ASSERT_TRUE(TickUntil([&] {
        const std::string last = RowTexts().back();
        return last.size() >= 5 && last.compare(last.size() - 5, 5, "after") == 0;
    }));
}

}  // namespace
