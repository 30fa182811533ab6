// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/weakref.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/settings_dialog/wxQuillscopeSettingsDlg.h"
#include "links/link.h"
#include "tests/gui/gui_testing.h"
#include "tests/gui/settings_dialog/settings_dialog_expectation.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/fake_ft232.h"
#include "tests/support/pty_pair.h"

namespace {

using gui_testing::Config;
using gui_testing::WaitFor;
using testing_support::FakeFt232;
using testing_support::FakeFt232Device;
using testing_support::PtyPair;

// Drives the settings dialog of a running main window and checks what becomes of the link, the
// rows, the status text and the stored configuration after OK or Cancel. A test passes its ini
// text to Start, which writes it before the window is created, then wraps Settings() in
// wxTEST_DIALOG. The dialog is modal, so whatever must happen while it is open runs in the
// callback given to the expectation, and results go out through captured locals. The ports are a
// fake dongle, plugged in from construction until a test resets it, or pseudo-terminals a test
// creates before Start.
class SettingsCommand : public WindowFixture {
  protected:
    wxQuillscopeAppFrame& Start(const std::string& ini) {
        home.WriteIni(ini);
        return StartWindow();
    }
    void Settings() { Command(kSettingsTool); }
    // Hides the fixture's overload, giving every row time 0, since these tests look at texts and
    // counts and not at times.
    void AddRows(const std::vector<std::string>& texts) {
        WindowFixture::AddRows(texts, std::vector<int32_t>(texts.size(), 0));
    }
    wxString Message(long item) const { return List().GetItemText(item, 1); }

    // The dialog lists this dongle first, so that OK has a port to store.
    std::optional<FakeFt232> dongle{std::in_place, std::vector<FakeFt232Device>{{"tracedongle"}}};
};

TEST_F(SettingsCommand, OkWithAChangedExclusiveOptionRebuildsTheList) {
    // The filter "keep" is enabled but not yet exclusive, so all three rows are listed at first;
    // with the option on, "drop 2" goes and two remain.
    Start(
        "[Settings]\r\nProject=Board\r\n[p.Board]\r\nPort=dongle\r\nBaud=9600\r\n"
        "fltEnabled1=1\r\nfltExpr1=keep\r\n");
    ASSERT_TRUE(link_isopen());
    AddRows({"keep 1", "drop 2", "keep 3"});
    ASSERT_EQ(List().GetItemCount(), 3);

    // Declared outside the callback because it is read after the dialog has closed; the weak
    // reference turns null when the window is deleted, which may be later than the return from
    // Settings().
    wxWeakRef<wxWindow> shown;
    bool linkOpen = false;
    wxTEST_DIALOG(Settings(),
                  wxExpectModal<wxQuillscopeSettingsDlg>(wxID_OK, [&](wxQuillscopeSettingsDlg& d) {
                      shown = &d;
                      linkOpen = link_isopen();
                      EXPECT_EQ(d.GetParent(), frame.get());
                      auto* exclusive = dynamic_cast<wxCheckBox*>(
                          wxWindow::FindWindowByLabel("E&xclusive (hide unmatched lines)", &d));
                      // The cast gives null for a missing window as well as for one of another
                      // type. A failed ASSERT here leaves the callback only, not the test.
                      ASSERT_NE(exclusive, nullptr);
                      // SetValue sends no checkbox event, so the new value has to be picked up
                      // from the control itself.
                      exclusive->SetValue(true);
                  }));
    EXPECT_TRUE(linkOpen) << "reception goes on while the dialog is shown";
    EXPECT_TRUE(Config().fltExclusive);
    EXPECT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(Message(0), "keep 1");
    EXPECT_EQ(Message(1), "keep 3");
    EXPECT_TRUE(link_isopen());
    EXPECT_EQ(Status(), "Listening at dongle : 9600");
    EXPECT_TRUE(WaitFor([&] { return !shown; })) << "the dialog is destroyed";

    // OK without a change of the option leaves the listed rows alone.
    AddRows({"drop 4"});  // listed as the pump would not, to see that nothing rebuilds
    // The count tells the two outcomes apart: 2 listed rows plus "drop 4" make 3, while a rebuild
    // would filter that row out and give 2.
    wxTEST_DIALOG(Settings(), wxExpectModal<wxQuillscopeSettingsDlg>(wxID_OK));
    EXPECT_EQ(List().GetItemCount(), 3);
}

// The rows keep coming while the dialog is shown, and Cancel leaves the link as it was.
TEST_F(SettingsCommand, RowsKeepComingWhileTheDialogIsShown) {
    PtyPair pty;
    Start("[p.Default]\r\nPort=" + pty.device() + "\r\nBaud=115200\r\n");
    const wxString listening = "Listening at " + FieldName(pty) + " : 115200";
    ASSERT_EQ(Status(), listening);
    // Taken after the start, so anything the start itself writes is already part of the text
    // compared after Cancel.
    const std::string ini = home.ReadIni();
    bool rowsCame = false;
    wxTEST_DIALOG(
        Settings(),
        wxExpectModal<wxQuillscopeSettingsDlg>(wxID_CANCEL, [&](wxQuillscopeSettingsDlg&) {
            pty.Write("text while the dialog is open\n");
            // Waiting inside the callback proves the row arrives before Cancel; a check after the
            // dialog could pass with a row received late.
            rowsCame = WaitFor([&] { return Session().Rows().RowCount() == 1; });
        }));
    EXPECT_TRUE(rowsCame);
    EXPECT_TRUE(link_isopen());
    EXPECT_FALSE(Session().Paused());
    EXPECT_EQ(Status(), listening);
    EXPECT_TRUE(TimeLine().IsShown()) << "it shows the row";
    EXPECT_EQ(home.ReadIni(), ini);
    EXPECT_EQ(Config().Port, pty.device());
}

TEST_F(SettingsCommand, CancelWhilePausedLeavesTheLinkClosed) {
    PtyPair pty;
    Start("[p.Default]\r\nPort=" + pty.device() + "\r\nBaud=115200\r\n");
    wxCommandEvent pause(wxEVT_MENU, kPauseTool);
    frame->ProcessWindowEvent(pause);
    ASSERT_TRUE(Session().Paused());
    ASSERT_FALSE(link_isopen());
    // Pausing changes the status text, so the text to be kept is read after the pause.
    const wxString status = Status();
    wxTEST_DIALOG(Settings(), wxExpectModal<wxQuillscopeSettingsDlg>(wxID_CANCEL));
    EXPECT_FALSE(link_isopen());
    EXPECT_TRUE(Session().Paused());
    EXPECT_EQ(Status(), status);
}

TEST_F(SettingsCommand, AFailedReopenAfterOkLeavesPausedClear) {
    PtyPair pty;
    Start("[p.Default]\r\nPort=" + pty.device() + "\r\nBaud=115200\r\n");
    ASSERT_TRUE(link_isopen());
    // The user picks the dongle, which is unplugged before the link is reopened.
    wxTEST_DIALOG(Settings(),
                  wxExpectModal<wxQuillscopeSettingsDlg>(wxID_OK, [&](wxQuillscopeSettingsDlg& d) {
                      // The order matters: the port is picked while the dongle still exists, and
                      // destroying the fake before the callback returns makes the reopening after
                      // OK fail.
                      PickPort(d, "dongle");
                      dongle.reset();
                  }));
    // The chosen port stays in the configuration although opening it failed, and a closed link
    // alone does not count as paused.
    EXPECT_EQ(Config().Port, "dongle");
    EXPECT_FALSE(link_isopen());
    EXPECT_EQ(Status(), "Failed to open port dongle");
    EXPECT_FALSE(Session().Paused());
}

// Removing the configuration in use, then leaving by Cancel or OK and the viewer by Alt+X: the
// viewer goes on with the configuration the dialog showed, and the exit does not write the
// removed one back.
TEST_F(SettingsCommand, ARemovedConfigurationInUseStaysRemoved) {
    for (const int button : {wxID_CANCEL, wxID_OK}) {
        SCOPED_TRACE(button == wxID_OK ? "OK" : "Cancel");
        // Each round has its own terminals, and the two configurations differ in port and baud
        // rate, so the status text shows which one is in use.
        PtyPair board;
        PtyPair spare;
        Start("[Settings]\r\nProject=Board\r\n[p.Board]\r\nPort=" + board.device() +
              "\r\nBaud=115200\r\n[p.Spare]\r\nPort=" + spare.device() + "\r\nBaud=57600\r\n");
        ASSERT_EQ(Status(), "Listening at " + FieldName(board) + " : 115200");
        wxTEST_DIALOG(Settings(),
                      wxExpectModal<wxQuillscopeSettingsDlg>(
                          button,
                          [](wxQuillscopeSettingsDlg& d) {
                              auto* remove = wxWindow::FindWindowByLabel("Remove", &d);
                              ASSERT_NE(remove, nullptr);
                              wxCommandEvent click(wxEVT_BUTTON, remove->GetId());
                              click.SetEventObject(remove);
                              // The click is handled synchronously: the confirmation box opens and
                              // is answered inside this call, while the settings dialog is still
                              // up. That is why its expectation comes second in the list.
                              remove->HandleWindowEvent(click);
                          }),
                      gui_testing::ExpectMessageBox(
                          "Please confirm: do you wish to remove configuration Board?", "Remove",
                          wxYES_NO | wxICON_QUESTION, wxID_YES));
        // Expected for Cancel too: the removal, once confirmed, is not undone by leaving the
        // dialog that way.
        EXPECT_EQ(Config().configName, "Spare");
        EXPECT_EQ(Status(), "Listening at " + FieldName(spare) + " : 57600");

        Command(kExitTool);
        // The ini file is read only after the window is gone, so that what the exit writes is
        // included.
        ASSERT_TRUE(WaitFor([&] { return !frame; }));
        const std::string ini = home.ReadIni();
        EXPECT_EQ(ini.find("[p.Board]"), std::string::npos) << ini;
        EXPECT_NE(ini.find("Project=Spare\r\n"), std::string::npos) << ini;
        EXPECT_NE(ini.find("Port=" + spare.device() + "\r\n"), std::string::npos) << ini;
        // The link functions take no handle, so their state outlives the window; closing here
        // keeps this round's link from reaching into the next one.
        link_close();
    }
}

}  // namespace
