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
    RefreshRowDetails(true);
    if (!tick.refreshTimeLine) return;
    if (timeLine->IsShown()) {
        timeLine->Refresh(true);
    } else if (session.Rows().RowCount() > 0) {
        timeLine->Show();
    }
}

void wxQuillscopeAppFrame::Post(std::function<void()> work) {
    CallAfter(std::move(work));
}

void wxQuillscopeAppFrame::ShowLoadProblems(const wxString& text) {
    // At start-up the window is not shown yet: the box waits until it is, so that it stands
    // over the window, which has the keys again when the box goes.
    if (!IsShown()) {
        CallAfter([this, text] {
            wxMessageBox(text, kCaption, wxOK | wxICON_EXCLAMATION, nullptr);
            FocusList();
        });
        return;
    }
    wxMessageBox(text, kCaption, wxOK | wxICON_EXCLAMATION, nullptr);
    FocusList();
}

void wxQuillscopeAppFrame::LinkChanged() {
    ShowLinkField();
    ShowPauseImage(session.Paused());
}

void wxQuillscopeAppFrame::MatchingChanged() {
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
    RefreshRowDetails(false);
}

void wxQuillscopeAppFrame::DefinitionsChanged() {
    RefreshPlot();  // its labels
}

void wxQuillscopeAppFrame::TimesChanged() {
    traceList->items.timeOffsets = session.RowTimeOffsets();
    traceList->Refresh();
    ShowTimeHeading();
    RefreshRowDetails(false);
}
