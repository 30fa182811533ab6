// A main window started as the application starts it, with a private settings folder, for the
// tests of the window's commands. Rows are added to its store as the decoding pump adds them.
#pragma once

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <string>
#include <vector>

#include "gui/quillscope_app.h"
#include "gui/wxQuillscopeFrame.h"
#include "links/link.h"
#include "tests/gui/gui_testing.h"

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        frame = static_cast<QuillscopeApp*>(wxTheApp)->StartUp();
        gui_testing::Settle();
    }
    void TearDown() override {
        if (frame) {
            EXPECT_TRUE(gui_testing::CloseAndWait(frame));
        }
        link_close();
    }

    // What a tool click, a key binding or a menu item sends.
    void Command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }
    // Appends rows with these texts and times and lists them.
    void AddRows(const std::vector<std::string>& texts, const std::vector<int32_t>& times) {
        RowStore& rows = frame->Rows();
        for (size_t i = 0; i < texts.size(); ++i)
            rows.ListRow(rows.AppendRow(texts[i], times[i]));
        frame->View().SetItemCount(rows.ListedCount());
    }
    VirtualListCtrl& List() const { return frame->TraceList(); }

    gui_testing::ConfigHome home;
    wxWeakRef<wxQuillscopeAppFrame> frame;
};
