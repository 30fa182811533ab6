// SPDX-License-Identifier: MIT
#include "tests/gui/window_fixture.h"

#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "gui/app/quillscope_app.h"
#include "gui/widgets/tool_art.h"
#include "links/link.h"

namespace gui_testing {

namespace {

// The cast is unchecked: the test program must have made a QuillscopeApp before anything here is
// called.
QuillscopeApp& App() {
    return *static_cast<QuillscopeApp*>(wxTheApp);
}

}  // namespace

ConfigRecord& Config() {
    return App().config;
}

}  // namespace gui_testing

void WindowFixture::TearDown() {
    // The weak reference turns null when the window is destroyed, so a test that closed the window
    // itself skips this step. The link is closed in either case.
    if (frame) {
        EXPECT_TRUE(gui_testing::CloseAndWait(frame));
    }
    link_close();
}

wxQuillscopeAppFrame& WindowFixture::StartWindow() {
    frame = gui_testing::App().StartUp();
    gui_testing::Settle();
    return *frame;
}

// The handlers run before this returns, so a test can check their effect at once.
void WindowFixture::Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
}

wxString WindowFixture::Status(int field) const {
    return frame->GetStatusBar()->GetStatusText(field);
}

// Pause and Resume share one tool, so the picture it shows tells which state it is in.
bool WindowFixture::ShowsPauseImage() const {
    return gui_testing::SameImage(frame->GetToolBar()->FindById(kPauseTool)->GetNormalBitmap(),
                                  ToolImage(ToolArt::kPause));
}

bool WindowFixture::ShowsResumeImage() const {
    return gui_testing::SameImage(frame->GetToolBar()->FindById(kPauseTool)->GetNormalBitmap(),
                                  ToolImage(ToolArt::kResume));
}
