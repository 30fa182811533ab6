// SPDX-License-Identifier: MIT
// The row details below the list: Ctrl+D shows them, they follow the selection, a row the list
// cuts at 4 096 characters stands there whole, and whether they are shown is kept with the
// configuration.
#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <string>

#include "config/config_file.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/list/row_details.h"
#include "tests/gui/gui_testing.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_builder.h"

namespace {

using gui_testing::Config;
using gui_testing::Settle;
using testing_support::TempDir;
using testing_support::trace;

// Drives the details pane of a real main window without a live link: settings and a message file
// are written first, the window is started on them, and bytes are then handed straight to the
// session's decoder. The tests select rows in the list and compare the pane's text, found by
// window name, with what the decoder should have made of those bytes.
class DetailsWindow : public WindowFixture {
  protected:
    void Start(const std::string& moreSettings = "") {
        files.write("messages.h", "#define SENSOR 0x0010 /* Sensor reading */\n");
        // Written before StartWindow so that the window starts with these settings; moreSettings
        // lands in the same [p.Default] section because it follows its last key.
        home.WriteIni("[p.Default]\nPort=/nonexistent\nMsgFiles=" + files.file("messages.h") +
                      "\n" + moreSettings);
        StartWindow();
    }
    void Receive(const std::string& bytes) {
        // Both calls in a test pass the same clock value, hence 0.000 for row 2 as well as row 1.
        Session().DecodeReceived(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                 1000);
    }
    wxTextCtrl* Pane() const {
        return dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("details", frame));
    }
    // Dereferences Pane() unchecked, so a test first asserts that the pane exists.
    std::string Shown() const { return Pane()->GetValue().utf8_string(); }

    TempDir files;
};

TEST_F(DetailsWindow, CtrlDShowsTheWholeSelectedRowAndItsFields) {
    Start();
    Receive(trace([] {
        qt_msg(0x0010);
        qt_u8(2);
        qt_i16(-30);
    }));
    const std::string line(10'000, 'x');
    Receive(line + "\r\n");
    ASSERT_EQ(List().GetItemCount(), 2);
    ASSERT_NE(Pane(), nullptr);
    EXPECT_FALSE(Pane()->IsShown());

    Command(kShowDetailsCommand);
    ASSERT_TRUE(Pane()->IsShown());
    EXPECT_TRUE(Config().dtlShown);
    EXPECT_EQ(Shown(), "Select a row to see all of it and its decoded fields.");
    List().SelectItem(0);
    // The pane is read only after pending events have run.
    Settle();
    // The i16 is shown as its two's complement: 65536 - 30 = 65506 = 0xffe2.
    EXPECT_EQ(Shown(),
              "Row 1 at 0.000\nSensor reading 2 -30\nMessage 16 (0x0010): Sensor "
              "reading\nArgument 1: u8 2 (0x02)\nArgument 2: i16 -30 (0xffe2)\n");
    List().SelectItem(1);
    Settle();
    EXPECT_EQ(Shown(), "Row 2 at 0.000\n" + line + "\n") << "whole, not cut at 4 096";
    EXPECT_LT(List().GetItemText(1, kMessageColumn).length(), line.size());

    Command(kShowDetailsCommand);
    EXPECT_FALSE(Pane()->IsShown());
    EXPECT_FALSE(Config().dtlShown);
}

TEST_F(DetailsWindow, TheyAreShownAtStartWhenTheConfigurationSaysSo) {
    Start("dtlShown=1\n");
    ASSERT_NE(Pane(), nullptr);
    EXPECT_TRUE(Pane()->IsShown());
}

}  // namespace
