// SPDX-License-Identifier: MIT
#include "tests/gui/window_fixture.h"

#include "tests/gui/window_parts.h"

#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "gui/app/quillscope_app.h"
#include "gui/widgets/tool_art.h"
#include "links/link.h"

namespace gui_testing {

namespace {

// Drives the running application's main window for the tests. StartWindow must come first: it sets
// the frame pointer through which commands, status texts, window parts and rows are reached.
// Commands go in as menu events, and results are read back from the status bar, the toolbar and
// the session.
QuillscopeApp& App() {
    return *static_cast<QuillscopeApp*>(wxTheApp);
}

}  // namespace

ConfigRecord& Config() {
    return App().config;
}

}  // namespace gui_testing

void WindowFixture::TearDown() {
    // The weak reference turns null once the window is destroyed, so a test that closed it itself
    // skips this.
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

void WindowFixture::Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    // Handlers run before this returns, not through the event queue.
    frame->ProcessWindowEvent(event);
}

wxString WindowFixture::Status(int field) const {
    return frame->GetStatusBar()->GetStatusText(field);
}

wxString WindowFixture::Note() const {
    const wxStatusBar* bar = frame->GetStatusBar();
    // Fields count from 0, so the note exists only when the count exceeds its index.
    return bar->GetFieldsCount() > kNoteField ? bar->GetStatusText(kNoteField) : wxString();
}

VirtualListCtrl& WindowFixture::List() const {
    return window_parts::TraceList(*frame);
}

wxPanel& WindowFixture::TimeLine() const {
    return window_parts::TimeLine(*frame);
}

PlotPanel& WindowFixture::PlotPane() const {
    return window_parts::Plot(*frame);
}

void WindowFixture::AddRows(const std::vector<std::string>& texts,
                            const std::vector<int32_t>& times, const std::vector<bool>& listed) {
    // Refers to the session's own rows, so they are copied before LoadRows replaces them.
    const RowStore& before = Session().Rows();
    RowStore rows;
    for (int32_t row = 0; row < before.RowCount(); ++row)
        rows.AppendRow(before.rowText.body(static_cast<size_t>(row)),
                       before.rowTime[static_cast<size_t>(row)],
                       before.rowText.level(static_cast<size_t>(row)));
    // The old row numbers still fit, as the copies were appended in the same order to an empty
    // store.
    for (const int32_t row : before.visibleRows)
        rows.ListRow(row);
    for (size_t i = 0; i < texts.size(); ++i) {
        const int32_t row = rows.AppendRow(texts[i], times[i]);
        // times, and listed unless empty, need an entry per text: two texts with {true, false}
        // list only the first.
        if (listed.empty() || listed[i]) rows.ListRow(row);
    }
    Session().LoadRows(std::move(rows), false);
}

bool WindowFixture::ShowsPauseImage() const {
    return gui_testing::SameImage(frame->GetToolBar()->FindById(kPauseTool)->GetNormalBitmap(),
                                  ToolImage(ToolArt::kPause));
}

bool WindowFixture::ShowsResumeImage() const {
    return gui_testing::SameImage(frame->GetToolBar()->FindById(kPauseTool)->GetNormalBitmap(),
                                  ToolImage(ToolArt::kResume));
}
