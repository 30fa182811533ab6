// SPDX-License-Identifier: MIT
// Captures through the main window: the packets kept beside the rows, saved at any moment and
// opened again into the same rows, with the message definitions they hold.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture/capture_file.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/row_store.h"
#include "links/link.h"
#include "sim/sequence_check.h"
#include "sim/trace_generator.h"
#include "tests/gui/gui_testing.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/pty_pair.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_builder.h"

namespace {

using gui_testing::ExpectMessageBox;
using gui_testing::WaitFor;
using testing_support::PtyPair;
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
        out.push_back({std::string(rows.rowText[static_cast<size_t>(i)]),
                       rows.rowTime[static_cast<size_t>(i)]});
    return out;
}

ExpectMessageBox FailureBox(const std::string& message, const std::string& path) {
    return ExpectMessageBox(message + "\n[" + path + "]", "Quillscope", wxOK | wxICON_EXCLAMATION,
                            wxOK);
}

// The window on a pseudo-terminal, its message file in a folder of the test's own.
class CaptureWindow : public WindowFixture {
  protected:
    void SetUp() override {
        header = dir.write("messages.h", "#define A 1 // Alpha\n#define B 2 // Beta\n");
        home.WriteIni("[p.Default]\nPort=" + link.device() + "\nBaud=115200\nMsgFiles=" + header +
                      "\n");
        StartWindow();
        ASSERT_TRUE(link_isopen());
    }
    // Sends bytes and waits until the window has decoded count rows.
    void Receive(const std::string& bytes, int32_t count) {
        link.Write(bytes);
        ASSERT_TRUE(WaitFor([&] { return Session().Rows().RowCount() >= count; }))
            << Session().Rows().RowCount() << " of " << count;
    }
    // The window decodes with the message definitions a capture holds.
    void ConfigureNoMessageFiles() {
        gui_testing::Config().MsgFiles = "";
        gui_testing::NoDialogs none;
        Session().ReloadMessageFiles();
    }

    TempDir dir;
    PtyPair link;
    std::string header;
};

TEST_F(CaptureWindow, ASavedCaptureOpensIntoTheRowsOfTheLiveTraceByteForByte) {
    TraceGenerator generator({4, true});
    std::string bytes;
    for (uint32_t ms = 0; bytes.size() < (256u << 10); ms += 3)
        generator.Next(bytes, ms);
    gui_testing::Config().MsgFiles = QUILLSCOPE_SIM_MESSAGES;
    {
        gui_testing::NoDialogs none;
        Session().ReloadMessageFiles();
    }
    // In pieces, so that the rows fall into ticks and packets of every kind.
    for (size_t at = 0; at < bytes.size(); at += 20000) {
        link.Write(std::string_view(bytes).substr(at, 20000));
        ASSERT_TRUE(WaitFor([&] { return Session().QueuedPackets() == 0; }));
    }
    SequenceCheck seen;
    ASSERT_TRUE(WaitFor([&] {
        seen = SequenceCheck();
        for (int32_t i = 0; i < Session().Rows().RowCount(); ++i)
            seen.Scan(Session().Rows().rowText[static_cast<size_t>(i)]);
        return seen.rows() >= generator.rows();
    }));
    EXPECT_TRUE(seen.Intact(generator.rows()));
    const std::vector<Row> live = rows_of(Session().Rows());

    const std::string first = dir.file("first.qscap");
    std::string reason;
    ASSERT_TRUE(Session().SaveCapture(first, reason)) << reason;
    EXPECT_TRUE(capture::IsCaptureFile(first));
    Session().Clear();
    EXPECT_EQ(Session().Packets().PacketCount(), 0u);
    // Decoded with the definitions it holds, however the window is configured now.
    ConfigureNoMessageFiles();
    EXPECT_EQ(Session().OpenCapture(first, reason), TraceSession::CaptureOpen::kOpened) << reason;
    EXPECT_TRUE(rows_of(Session().Rows()) == live) << Session().Rows().RowCount() << " rows";
    EXPECT_EQ(List().GetItemCount(), Session().Rows().ListedCount());
    // Saved again, the capture is the same file.
    const std::string second = dir.file("second.qscap");
    ASSERT_TRUE(Session().SaveCapture(second, reason)) << reason;
    EXPECT_TRUE(TempDir::read(second) == TempDir::read(first));
}

TEST_F(CaptureWindow, DefinitionsReadAgainMidTraceApplyFromWhereTheyChanged) {
    Receive(trace([] {
                qt_msg(1);
                qt_msg(2);
            }),
            2);
    dir.write("messages.h", "#define A 1 // Alpha again\n");
    {
        gui_testing::NoDialogs none;
        Session().ReloadMessageFiles();  // as the settings dialog does after OK
    }
    Receive(trace([] {
                qt_msg(1);
                qt_msg(2);
            }),
            4);
    const std::vector<Row> live = rows_of(Session().Rows());
    ASSERT_EQ(live[2].text, "Alpha again");
    ASSERT_EQ(live[3].text, "msg id 2 (0x0002)");
    const std::string path = dir.file("run.qscap");
    std::string reason;
    ASSERT_TRUE(Session().SaveCapture(path, reason)) << reason;
    std::filesystem::remove(header);

    ConfigureNoMessageFiles();
    Session().OpenCapture(path, reason);
    EXPECT_EQ(rows_of(Session().Rows()), live);

    // Message files configured: they win over the capture's own.
    dir.write("other.h", "#define A 1 // Other\n");
    gui_testing::Config().MsgFiles = dir.file("other.h");
    {
        gui_testing::NoDialogs none;
        Session().ReloadMessageFiles();
    }
    Session().OpenCapture(path, reason);
    ASSERT_EQ(Session().Rows().RowCount(), 4);
    EXPECT_EQ(Session().Rows().rowText[0], "Other");
    EXPECT_EQ(Session().Rows().rowText[3], "msg id 2 (0x0002)");
}

TEST_F(CaptureWindow, ClearForgetsThePacketsWithTheRows) {
    Receive(trace([] { qt_msg(1); }), 1);
    EXPECT_GT(Session().Packets().PacketCount(), 0u);
    Command(kClearTool);
    EXPECT_EQ(Session().Packets().PacketCount(), 0u);
    Receive(trace([] { qt_msg(2); }), 1);
    const std::string path = dir.file("after.qscap");
    std::string reason;
    ASSERT_TRUE(Session().SaveCapture(path, reason)) << reason;
    Session().OpenCapture(path, reason);
    EXPECT_EQ(rows_of(Session().Rows()), (std::vector<Row>{{"Beta", 0}}));
}

TEST_F(CaptureWindow, FailuresShowTheBoxAndKeepTheRowsAndTheFormerFile) {
    Receive(trace([] { qt_msg(1); }), 1);
    const char* const kWildcard = "Captures|*.qscap|All files|*";
    const std::string notCapture = dir.write("rows.trace", "Timestamp,Level,Message\r\n");
    wxTEST_DIALOG(Command(kOpenCaptureCommand),
                  gui_testing::ExpectFileOpen("Open capture...", kWildcard, notCapture),
                  FailureBox("Failed to read the capture file", notCapture));
    std::string reason;
    EXPECT_EQ(Session().OpenCapture(dir.file("missing.qscap"), reason),
              TraceSession::CaptureOpen::kNotOpened);
    EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;
    const std::string pipe = dir.file("pipe.qscap");  // would block the window for good
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    EXPECT_EQ(Session().OpenCapture(pipe, reason), TraceSession::CaptureOpen::kNotOpened);
    EXPECT_EQ(rows_of(Session().Rows()), (std::vector<Row>{{"Alpha", 0}}));

    testing_support::SmallDisk disk(128 * 1024, dir.file("disk"));
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    const std::string existing = disk.File("keep.qscap");
    std::ofstream(existing, std::ios::binary) << "former content";
    ASSERT_TRUE(disk.Fill());
    wxTEST_DIALOG(Command(kSaveCaptureCommand),
                  gui_testing::ExpectFileSave("Save capture...", kWildcard, existing),
                  FailureBox("Failed to write the capture file", existing));
    EXPECT_EQ(TempDir::read(existing), "former content");
    EXPECT_EQ(Session().Rows().RowCount(), 1);
}

}  // namespace
