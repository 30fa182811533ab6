// SPDX-License-Identifier: MIT
// Fixtures for the tests of the viewer's main window: a private settings folder, the window
// started as the application starts it, and after the test the window closed (it must close)
// and the link shut. The window's parts are found as a user's tools find them, by their window
// names; its trace is its session's, which the tests fill with rows as a load does.
#pragma once

#include <gtest/gtest.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "tests/gui/gui_testing.h"
#include "tests/support/pty_pair.h"

namespace gui_testing {

// The running application's current configuration record, which the window is handed when it
// starts (gui_test_main.cpp makes the application).
ConfigRecord& Config();

}  // namespace gui_testing

// The window is started by the test, once it has written the settings it wants.
class WindowFixture : public ::testing::Test {
  protected:
    // Closes the window if it is still open, then the link. A fixture with a TearDown of its
    // own calls this one.
    void TearDown() override;

    // Starts the window from the settings in home, as the application does, and settles.
    wxQuillscopeAppFrame& StartWindow();
    // What a tool click, a key binding or a menu item sends.
    void Command(int id);
    // The status bar's text in field; by default the link state.
    wxString Status(int field = kLinkField) const;
    // The status bar's note field, empty while the bar has none.
    wxString Note() const;
    // How the link field names a pseudo-terminal pair's port: by the terminal it leads to now,
    // without "/dev/" ("pts/3").
    static std::string FieldName(const testing_support::PtyPair& pty) {
        return pty.terminal().substr(std::string("/dev/").size());
    }
    // Which picture the Pause/Resume tool shows.
    bool ShowsPauseImage() const;
    bool ShowsResumeImage() const;

    // The window's parts: the trace list ("listCtrl"), the time-line ("panel" in the status
    // bar), the plot ("plot"), and its trace.
    VirtualListCtrl& List() const;
    wxPanel& TimeLine() const;
    PlotPanel& PlotPane() const;
    TraceSession& Session() const { return frame->Session(); }

    // Adds rows with these texts and times after the rows there are, listed unless listed says
    // otherwise, and hands them all to the session as a loaded trace (without relisting).
    void AddRows(const std::vector<std::string>& texts, const std::vector<int32_t>& times,
                 const std::vector<bool>& listed = {});

    gui_testing::ConfigHome home;
    wxWeakRef<wxQuillscopeAppFrame> frame;
};

// The window is started before each test, with the default settings.
class WindowTest : public WindowFixture {
  protected:
    void SetUp() override { StartWindow(); }
};
