// SPDX-License-Identifier: MIT
// Captures through the session: the packets kept beside the rows, saved at any moment and
// opened again into the same rows, with the message definitions they hold; and the files that
// are no capture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "capture/capture_format.h"
#include "sim/sequence_check.h"
#include "sim/trace_generator.h"
#include "tests/gui/session/session_fixture.h"
#include "tests/support/trace_builder.h"

namespace {

using Status = TraceSession::FileCommandEnd::Status;

using testing_support::TempDir;
using testing_support::trace;

struct Row {
    std::string text;
    int32_t time;
    bool operator==(const Row&) const = default;
};

std::vector<Row> rows_of(const RowStore& rows) {
    std::vector<Row> out;
    for (int32_t i = 0; i < rows.RowCount(); ++i)
        out.push_back({std::string(rows.rowText.text(static_cast<size_t>(i))),
                       rows.rowTime[static_cast<size_t>(i)]});
    return out;
}

class CaptureSession : public SessionTest {
  protected:
    void SetUp() override { StartOnPty("#define A 1 // Alpha\n#define B 2 // Beta\n"); }
    // Sends bytes and ticks until the session has decoded count rows.
    void Receive(const std::string& bytes, int32_t count) {
        pty.Write(bytes);
        ASSERT_TRUE(TickUntil([&] { return session->Rows().RowCount() >= count; }))
            << session->Rows().RowCount() << " of " << count;
    }
    // The session decodes with the message definitions a capture holds.
    void ConfigureNoMessageFiles() {
        config.MsgFiles = "";
        session->ReloadMessageFiles();
    }
    std::string Save(const std::string& name) {
        const std::string path = files.file(name);
        const TraceSession::FileCommandEnd end =
            RunFileCommand([&](auto done) { session->SaveCapture(path, done); });
        EXPECT_EQ(end.status, Status::kDone) << end.error.reason;
        return path;
    }
    TraceSession::FileCommandEnd OpenCapture(const std::string& path) {
        return RunFileCommand([&](auto done) { session->OpenCapture(path, done); });
    }
    void Open(const std::string& path) {
        const TraceSession::FileCommandEnd end = OpenCapture(path);
        EXPECT_EQ(end.status, Status::kDone) << end.error.reason;
    }
};

TEST_F(CaptureSession, ASavedCaptureOpensIntoTheRowsOfTheLiveTraceByteForByte) {
    TraceGenerator generator({4, true});
    std::string bytes;
    for (uint32_t ms = 0; bytes.size() < (256u << 10); ms += 3)
        generator.Next(bytes, ms);
    config.MsgFiles = QUILLSCOPE_SIM_MESSAGES;
    session->ReloadMessageFiles();
    // In pieces, so that the rows fall into ticks and packets of every kind.
    for (size_t at = 0; at < bytes.size(); at += 20000) {
        pty.Write(std::string_view(bytes).substr(at, 20000));
        ASSERT_TRUE(TickUntil([&] { return session->QueuedPackets() == 0; }));
    }
    SequenceCheck seen;
    ASSERT_TRUE(TickUntil([&] {
        seen = SequenceCheck();
        for (const std::string& text : RowTexts())
            seen.Scan(text);
        return seen.rows() >= generator.rows();
    }));
    EXPECT_TRUE(seen.Intact(generator.rows()));
    const std::vector<Row> live = rows_of(session->Rows());

    const std::string first = Save("first.qscap");
    EXPECT_TRUE(capture::IsCaptureFile(first));
    session->Clear();
    EXPECT_EQ(session->Packets().PacketCount(), 0u);
    // Decoded with the definitions it holds, however the session is configured now.
    ConfigureNoMessageFiles();
    Open(first);
    EXPECT_TRUE(rows_of(session->Rows()) == live) << session->Rows().RowCount() << " rows";
    EXPECT_EQ(ItemCount(), session->Rows().ListedCount());
    // Saved again, the capture is the same file.
    const std::string second = Save("second.qscap");
    EXPECT_TRUE(TempDir::read(second) == TempDir::read(first));
}

TEST_F(CaptureSession, DefinitionsReadAgainMidTraceApplyFromWhereTheyChanged) {
    Receive(trace([] {
                qt_msg(1);
                qt_msg(2);
            }),
            2);
    files.write("messages.h", "#define A 1 // Alpha again\n");
    session->ReloadMessageFiles();  // as the settings dialog does after OK
    Receive(trace([] {
                qt_msg(1);
                qt_msg(2);
            }),
            4);
    const std::vector<Row> live = rows_of(session->Rows());
    ASSERT_EQ(live[2].text, "Alpha again");
    ASSERT_EQ(live[3].text, "msg id 2 (0x0002)");
    const std::string path = Save("run.qscap");
    std::filesystem::remove(files.file("messages.h"));

    ConfigureNoMessageFiles();
    Open(path);
    EXPECT_EQ(rows_of(session->Rows()), live);

    // Message files configured: they win over the capture's own.
    config.MsgFiles = files.write("other.h", "#define A 1 // Other\n");
    session->ReloadMessageFiles();
    Open(path);
    ASSERT_EQ(session->Rows().RowCount(), 4);
    EXPECT_EQ(session->Rows().rowText.text(0), "Other");
    EXPECT_EQ(session->Rows().rowText.text(3), "msg id 2 (0x0002)");
}

TEST_F(CaptureSession, ClearForgetsThePacketsWithTheRows) {
    Receive(trace([] { qt_msg(1); }), 1);
    EXPECT_GT(session->Packets().PacketCount(), 0u);
    session->Clear();
    EXPECT_EQ(session->Packets().PacketCount(), 0u);
    Receive(trace([] { qt_msg(2); }), 1);
    Open(Save("after.qscap"));
    EXPECT_EQ(rows_of(session->Rows()), (std::vector<Row>{{"Beta", 0}}));
}

// A capture's rows in the time of day: the recording machine's wall clock at row 0, in its time
// zone then; a wall clock no calendar holds is left out with the reason and the rows are kept.
TEST_F(CaptureSession, TheTimeOfDayOfACaptureIsTheRecordingMachines) {
    const struct {
        const char* name;
        capture::WallClock wall;
        std::optional<std::string> second;  // the second row's time of day
    } cases[] = {
        // 2023-11-14T22:13:20Z at stamp 1000, one hour east: row 0 (stamp 1500) at 23:13:20.500.
        {"a wall clock", {1'700'000'000'000, 1000, 3600}, "23:13:21.500"},
        {"the end of time", {INT64_MAX, 0xFFFFFFF0u, INT32_MAX}, std::nullopt},
        {"before time", {INT64_MIN, 0, INT32_MIN}, std::nullopt},
    };
    session->ShowTimeOfDay();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        capture::AppendFileHeader(bytes);
        capture::AppendWallClock(c.wall, bytes);
        for (const uint32_t stamp : {1500u, 2500u}) {
            const std::string row = trace([] { qt_msg(1); });
            capture::AppendPacket(stamp, reinterpret_cast<const uint8_t*>(row.data()), row.size(),
                                  bytes);
        }
        const std::string path = files.write("wall.qscap", bytes);
        if (c.second) {
            Open(path);
        } else {
            const TraceSession::FileCommandEnd end = OpenCapture(path);
            EXPECT_EQ(end.status, Status::kDamaged);
            EXPECT_EQ(end.error.reason,
                      "Wall-clock time outside the years 1970 to 9999 at byte 12");
        }
        ASSERT_EQ(RowTexts(), (std::vector<std::string>{"Alpha", "Alpha"}));
        if (c.second) {
            EXPECT_EQ(ItemText(1, 2), *c.second);
        }
        const int32_t offset = session->TimeOffset();
        EXPECT_LE(offset, 0);
        EXPECT_GT(offset, -24 * 3600 * 1000) << "a time of day";
    }
}

// A console run's stop record marks where that run ended; the viewer shows every row received.
TEST_F(CaptureSession, AConsoleRunsStopHidesNoRow) {
    std::string bytes;
    capture::AppendFileHeader(bytes);
    capture::AppendStop(1, bytes);
    const std::string rows = trace([] {
        qt_msg(1);
        qt_msg(2);
    });
    capture::AppendPacket(1000, reinterpret_cast<const uint8_t*>(rows.data()), rows.size(), bytes);
    capture::AppendEnd(1200, bytes);
    Open(files.write("stopped.qscap", bytes));
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"Alpha", "Beta"}));
}

// A capture opened while the port is live: reception pauses; after Resume the live rows follow
// a note, with times that go on from the capture's, and a capture saved then replays the same
// rows and times (its packets are stamped to match, the live ones with a wall clock of their
// own).
TEST_F(CaptureSession, ACaptureOpenedWhileLiveIsFollowedByLiveRowsWhoseTimesGoOn) {
    Receive(trace([] { qt_msg(1); }), 1);
    std::string bytes;
    capture::AppendFileHeader(bytes);
    capture::AppendWallClock({1'700'000'000'000, 1000, 0}, bytes);
    for (const uint32_t stamp : {901'500u, 904'000u}) {
        const std::string row = trace([] { qt_msg(2); });
        capture::AppendPacket(stamp, reinterpret_cast<const uint8_t*>(row.data()), row.size(),
                              bytes);
    }
    Open(files.write("old.qscap", bytes));
    EXPECT_TRUE(session->Paused());
    EXPECT_EQ(rows_of(session->Rows()), (std::vector<Row>{{"Beta", 0}, {"Beta", 2500}}));
    EXPECT_GE(session->Elapsed(), 2500);

    ASSERT_FALSE(session->TogglePause());
    Receive(trace([] { qt_msg(1); }), 4);
    const std::vector<Row> rows = rows_of(session->Rows());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].text.rfind("Live trace from ", 0), 0u) << rows[2].text;
    EXPECT_TRUE(session->Rows().IsLinkEvent(2));
    EXPECT_EQ(rows[3].text, "Alpha");
    for (size_t row = 1; row < rows.size(); ++row)
        EXPECT_GE(rows[row].time, rows[row - 1].time) << "row " << row;
    EXPECT_LT(rows[3].time, 2500 + 5000);

    const std::string path = Save("both.qscap");
    Open(path);
    const std::vector<Row> again = rows_of(session->Rows());
    ASSERT_EQ(again.size(), 3u) << "the note is the viewer's, not the capture's";
    EXPECT_EQ(again[0], rows[0]);
    EXPECT_EQ(again[1], rows[1]);
    EXPECT_EQ(again[2], rows[3]);
}

// A name that is no capture, or none that opens, keeps the rows and says why.
TEST_F(CaptureSession, WhatIsNoCaptureKeepsTheRowsAndSaysWhy) {
    Receive(trace([] { qt_msg(1); }), 1);
    const std::string pipe = files.file("pipe.qscap");  // would block the viewer for good
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {files.write("rows.trace", "Timestamp,Level,Message\r\n"), "Not a capture file"},
        {files.file("missing.qscap"), "No such file"},
        {pipe, "not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const TraceSession::FileCommandEnd end = OpenCapture(c.path);
        EXPECT_EQ(end.status, Status::kNotOpened);
        EXPECT_NE(end.error.reason.find(c.reason), std::string::npos) << end.error.reason;
        EXPECT_EQ(rows_of(session->Rows()), (std::vector<Row>{{"Alpha", 0}}));
    }
}

}  // namespace
