// SPDX-License-Identifier: MIT
// The flight recorder through the session: each trace written to a file of its own as it is
// received, decoding again into the rows the session shows (link events included); the packets
// no longer kept in memory; "Save capture..." copying the recording (with an opened capture's
// records before it); a folder that cannot be written told once, the trace then kept in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "capture/capture_format.h"
#include "capture/capture_index.h"
#include "tests/gui/session/session_fixture.h"
#include "tests/support/trace_builder.h"

namespace {

using testing_support::TempDir;
using testing_support::trace;

std::vector<std::string> RecordedFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : TempDir::names(folder))
        if (IsRecordingName(name)) names.push_back(folder + "/" + name);
    return names;
}

// The records of a capture, one letter each (d w p c e n), and the packets' bytes joined.
struct Records {
    std::string kinds;
    std::string bytes;
    std::vector<std::string> notes;
};
Records RecordsOf(const std::string& path) {
    Records out;
    std::string reason;
    auto reader = capture::OpenCaptureFile(path, reason);
    EXPECT_TRUE(reader) << reason;
    capture::Record record;
    while (reader && reader->Next(record) == capture::CaptureReader::Result::kRecord) {
        out.kinds += "?dwpecn"[static_cast<int>(record.type)];
        if (record.type == capture::RecordType::kPacket) out.bytes += record.bytes;
        if (record.type == capture::RecordType::kNote) out.notes.emplace_back(record.bytes);
    }
    return out;
}

class FlightRecorderSession : public SessionTest {
  protected:
    void SetUp() override {
        recording.folder = files.file("captures");
        StartOnPty("#define A 1 // Alpha\n#define B 2 // Beta\n");
    }
    // Saves or opens a capture as the window's commands do; whether that was done.
    bool SaveCapture(const std::string& path) {
        const TraceSession::FileCommandEnd end =
            RunFileCommand([&](auto done) { session->SaveCapture(path, done); });
        EXPECT_EQ(end.error.reason, "");
        return end.status == TraceSession::FileCommandEnd::Status::kDone;
    }
    bool OpenCapture(const std::string& path) {
        const TraceSession::FileCommandEnd end =
            RunFileCommand([&](auto done) { session->OpenCapture(path, done); });
        EXPECT_EQ(end.error.reason, "");
        return end.status == TraceSession::FileCommandEnd::Status::kDone;
    }
    void Receive(const std::string& bytes, int32_t rows) {
        pty.Write(bytes);
        ASSERT_TRUE(TickUntil([&] { return session->Rows().RowCount() >= rows; }))
            << session->Rows().RowCount() << " of " << rows;
    }
    std::vector<std::string> Texts() const { return RowTexts(); }
};

const std::string kTwoRows = trace([] {
    qt_msg(1);
    qt_u8(7);
    qt_msg(2);
});

TEST_F(FlightRecorderSession, EachTraceIsAFileOfItsOwnThatOpensIntoTheRowsItShowed) {
    EXPECT_TRUE(RecordedFiles(recording.folder).empty()) << "no file before the first packet";
    Receive(kTwoRows, 2);
    ASSERT_EQ(RecordedFiles(recording.folder).size(), 1u);
    EXPECT_EQ(session->RecordingPath(), RecordedFiles(recording.folder)[0]);
    EXPECT_EQ(session->Packets().PacketCount(), 0u) << "the packets are on disk, not in memory";
    // A port lost and back: a note row, recorded in its place.
    pty.Unplug();
    ASSERT_TRUE(TickUntil([&] { return session->Rows().RowCount() >= 3; }));
    pty.Plug();
    ASSERT_TRUE(
        TickUntil([&] { return session->Rows().RowCount() >= 4; }, std::chrono::seconds(10)));
    Receive(trace([] { qt_msg(1); }), 5);
    const std::vector<std::string> live = Texts();
    const std::string first = session->RecordingPath();

    session->Clear();  // the trace's file is complete: its end record is the last
    const Records records = RecordsOf(first);
    EXPECT_EQ(records.kinds.front(), 'd');
    EXPECT_EQ(records.kinds.back(), 'e');
    EXPECT_EQ(records.notes.size(), 2u);
    EXPECT_EQ(records.bytes, kTwoRows + trace([] { qt_msg(1); }));

    Receive(kTwoRows, 2);
    EXPECT_EQ(RecordedFiles(recording.folder).size(), 2u) << "a trace after a clear: a new file";
    ASSERT_TRUE(OpenCapture(first));
    EXPECT_EQ(Texts(), live);
}

TEST_F(FlightRecorderSession, SaveCaptureCopiesTheRecordingAndJoinsAnOpenedCaptureBeforeIt) {
    Receive(kTwoRows, 2);
    const std::string saved = files.file("saved.qscap");
    ASSERT_TRUE(SaveCapture(saved));
    EXPECT_EQ(RecordsOf(saved).bytes, kTwoRows);
    EXPECT_EQ(TempDir::read(saved), TempDir::read(session->RecordingPath()));

    // Rows from a capture, then live ones after Resume (behind their note, which the recording
    // keeps): the save holds both, in that order.
    ASSERT_TRUE(OpenCapture(saved));
    ASSERT_TRUE(session->Paused());
    ASSERT_FALSE(session->TogglePause());
    const std::string more = trace([] { qt_msg(2); });
    Receive(more, 4);
    const std::string joined = files.file("joined.qscap");
    ASSERT_TRUE(SaveCapture(joined));
    EXPECT_EQ(RecordsOf(joined).bytes, kTwoRows + more);
    const std::vector<std::string> shown = Texts();
    ASSERT_TRUE(OpenCapture(joined));
    EXPECT_EQ(Texts(), shown);
}

TEST_F(FlightRecorderSession, AFolderThatCannotBeMadeIsToldOnceAndTheTraceKeptInMemory) {
    session->Clear();
    // A file stands where the folder should be.
    std::filesystem::remove_all(recording.folder);
    files.write("captures", "not a folder");
    session->SetRecording(recording);
    Receive(kTwoRows, 2);
    Receive(trace([] { qt_msg(1); }), 3);
    ASSERT_EQ(observer.recordingFailures.size(), 1u);
    EXPECT_EQ(session->Packets().PacketCount() > 0, true);
    const std::string saved = files.file("saved.qscap");
    ASSERT_TRUE(SaveCapture(saved));
    EXPECT_EQ(RecordsOf(saved).bytes, kTwoRows + trace([] { qt_msg(1); }));
}

}  // namespace

// At the row limit the session takes no more: paused as by the user, the recording ended with
// the rows it shows, a note row and the link field saying why; Resume stays paused, Clear goes
// on.
TEST_F(FlightRecorderSession, AtTheRowLimitReceptionPausesTheRecordingEndsAndClearGoesOn) {
    constexpr int32_t kLimit = 300;
    session->SetRowLimitForTest(kLimit);
    std::string lines;
    for (int i = 0; i < 2 * kLimit; ++i)
        lines += "line " + std::to_string(i) + "\n";
    pty.Write(lines);
    ASSERT_TRUE(TickUntil([&] { return session->AtRowLimit(); }));
    const std::string note = RowLimitText(kLimit);
    EXPECT_EQ(note, "Row limit reached: 300 rows; Clear (Alt+L) to go on");
    const std::vector<std::string> texts = Texts();
    ASSERT_LE(texts.size(), size_t{kLimit});
    EXPECT_GT(texts.size(), size_t{kLimit - 70}) << "within a packet's rows of the limit";
    EXPECT_EQ(texts.back(), note);
    EXPECT_TRUE(ItemText(ItemCount() - 1).ends_with(note)) << "listed as a note";
    EXPECT_TRUE(session->PausedByUser());
    EXPECT_EQ(session->LinkText().utf8_string(), note);

    // The recording is complete and holds just the bytes of the rows shown.
    const std::string recorded = session->RecordingPath();
    const Records records = RecordsOf(recorded);
    EXPECT_EQ(records.kinds.back(), 'e');
    ASSERT_FALSE(records.notes.empty());
    EXPECT_EQ(records.notes.back(), note);
    std::string shown;
    for (size_t i = 0; i + 1 < texts.size(); ++i) {
        // The last line may have been cut where the last packet taken ended.
        const std::string line = "line " + std::to_string(i);
        EXPECT_TRUE(i + 2 < texts.size() ? texts[i] == line : line.starts_with(texts[i]))
            << texts[i];
        shown += (i > 0 ? "\n" : "") + texts[i];
    }
    EXPECT_TRUE(records.bytes == shown || records.bytes == shown + "\n") << records.bytes.size();

    EXPECT_TRUE(session->TogglePause()) << "Resume stays paused";
    EXPECT_EQ(session->LinkText().utf8_string(), note);
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(Texts(), texts);
    EXPECT_EQ(session->NextTickMs(), std::nullopt) << "what was queued is let go: no ticks";
    EXPECT_EQ(RecordsOf(recorded).kinds, records.kinds) << "nothing written after the end";

    session->Clear();
    EXPECT_FALSE(session->AtRowLimit());
    EXPECT_FALSE(session->Paused());
    pty.Write("again\n");
    ASSERT_TRUE(TickUntil([&] {
        const std::vector<std::string> now = Texts();
        return std::find(now.begin(), now.end(), "again") != now.end();
    }));
    EXPECT_EQ(RecordedFiles(recording.folder).size(), 2u) << "a new trace, a new recording";
}
