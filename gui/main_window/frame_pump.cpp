// SPDX-License-Identifier: MIT
// The decode timer, and what the trace session tells the window: the link's state, the
// message files' problems, the matching note, rows matched again, a cleared trace, changed
// time bases and definitions read again.
#include <wx/msgdlg.h>

#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/window/caption.h"

void wxQuillscopeAppFrame::OnDecodeTimer(wxTimerEvent&) {
    TraceSession::TickResult tick;
    {
        // The list hears of the whole batch at once, when the batch ends.
        TraceListView::Batch batch(listView);
        tick = session.Tick();
    }
    if (tick.plotChanged) RefreshPlot();
    if (!tick.refreshTimeLine) return;
    if (timeLine->IsShown()) {
        timeLine->Refresh(true);
    } else if (session.Rows().RowCount() > 0) {
        timeLine->Show();
    }
}

void wxQuillscopeAppFrame::ShowLoadedTrace() {
    traceList->Refresh();
    // Reception is paused now: no tick brings the time-line up for the file's rows.
    if (session.Rows().RowCount() > 0) {
        timeLine->Show();
        timeLine->Refresh(true);
    }
    RefreshPlot();
}

void wxQuillscopeAppFrame::Post(std::function<void()> work) {
    CallAfter(std::move(work));
}

void wxQuillscopeAppFrame::ShowLoadProblem(const wxString& text) {
    // Loading waits for the user at each problem. No parent is given: at start-up the window is
    // not even shown yet.
    wxMessageBox(text, kCaption, wxOK | wxICON_EXCLAMATION, nullptr);
}

void wxQuillscopeAppFrame::LinkChanged() {
    ShowLinkField();
    ShowPauseImage(session.Paused());
}

void wxQuillscopeAppFrame::WorkChanged() {
    UpdateListNote();
}

void wxQuillscopeAppFrame::RowsMatched() {
    traceList->Refresh();
    if (timeLine->IsShown()) timeLine->Refresh(true);
    RefreshPlot();
}

void wxQuillscopeAppFrame::TraceCleared() {
    timeLine->Hide();
    RefreshPlot();
}

void wxQuillscopeAppFrame::DefinitionsChanged() {
    RefreshPlot();  // its labels
}

void wxQuillscopeAppFrame::TimesChanged() {
    traceList->items.timeOffset = session.TimeOffset();
    traceList->Refresh();
    ShowTimeHeading();
}
