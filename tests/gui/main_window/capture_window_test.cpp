// SPDX-License-Identifier: MIT
// Captures through the main window's commands: the boxes of a file that is no capture and of a
// save that fails. What a capture holds and gives back is the session's
// (tests/gui/session/capture_session_test.cpp).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "gui/main_window/wxQuillscopeFrame.h"
#include "links/link.h"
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

// The path stands in brackets on a second line of the expected text, so a box that names another
// file fails the test too.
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

    TempDir dir;
    PtyPair link;
    std::string header;
};

TEST_F(CaptureWindow, FailuresShowTheBoxAndKeepTheRowsAndTheFormerFile) {
    Receive(trace([] { qt_msg(1); }), 1);
    const char* const kWildcard = "Captures|*.qscap|All files|*";
    const std::string notCapture = dir.write("rows.trace", "Timestamp,Level,Message\r\n");
    wxTEST_DIALOG(Command(kOpenCaptureCommand),
                  gui_testing::ExpectFileOpen("Open capture...", kWildcard, notCapture),
                  FailureBox("Failed to read the capture file", notCapture));
    ASSERT_EQ(Session().Rows().RowCount(), 1) << "the rows stay";
    EXPECT_EQ(Session().Rows().rowText.text(0), "Alpha");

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
