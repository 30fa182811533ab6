// SPDX-License-Identifier: MIT
// Start-up with a trace file named on the command line: the window comes up with its rows.
#include <gtest/gtest.h>

#include <string>

#include "gui/app/quillscope_app.h"
#include "tests/gui/gui_testing.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using gui_testing::ExpectMessageBox;
using testing_support::TempDir;

// Calls the application's own StartUp with a path in a temporary folder, then compares the
// session's row store with what the list control shows. Start keeps the returned window in the
// fixture's frame and lets pending events run, so each test calls it before it looks at rows or
// list. One test loads two rows; the other expects a message box and no rows.
class StartUpWithFile : public WindowFixture {
  protected:
    wxQuillscopeAppFrame& Start(const std::string& traceFile) {
        frame = static_cast<QuillscopeApp*>(wxTheApp)->StartUp(traceFile);
        gui_testing::Settle();
        return *frame;
    }
    TempDir dir;
};

TEST_F(StartUpWithFile, TheFileIsLoadedIntoTheNewWindow) {
    const std::string path = dir.write("run.trace",
                                       "Timestamp,Level,Message\r\n"
                                       "0.000,1,\"Boot\"\r\n"
                                       "1.500,2,\"Step 1\"\r\n");
    Start(path);
    ASSERT_EQ(Session().Rows().RowCount(), 2);
    EXPECT_EQ(Session().Rows().ListedCount(), 2);
    EXPECT_EQ(List().GetItemCount(), 2);
    // The file's 1.500 is held as the integer 1500, so row times count thousandths of the file's
    // unit.
    EXPECT_EQ(Session().Rows().rowTime[1], 1500);
}

TEST_F(StartUpWithFile, AFileThatCannotBeOpenedIsReportedAndTheWindowStaysEmpty) {
    const std::string path = dir.file("missing.trace");
    wxTEST_DIALOG(Start(path), ExpectMessageBox("Failed to open the trace file\n[" + path + "]",
                                                "Quillscope", wxOK | wxICON_EXCLAMATION, wxOK));
    ASSERT_TRUE(frame);
    EXPECT_EQ(Session().Rows().RowCount(), 0);
}

}  // namespace
