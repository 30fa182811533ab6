// SPDX-License-Identifier: MIT
// The decode timer, and what the trace session tells the window: the link's state, the
// message files' problems, the matching note, rows matched again, a cleared trace, changed
// time bases and definitions read again.
#include <wx/app.h>
#include <wx/msgdlg.h>

#include <algorithm>

#include "gui/main_window/statistics_dlg.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/window/caption.h"

void wxQuillscopeAppFrame::OnDecodeTimer(wxTimerEvent&) {
    TraceSession::TickResult tick;
    {
        // The list hears of the whole batch at once, when the batch ends.
        TraceListView::Batch batch(listView);
        tick = session.Tick();
    }
    lastTick = std::chrono::steady_clock::now();
    ScheduleTick();
    if (tick.plotChanged) RefreshPlot();
    RefreshRowDetails(true);
    if (!tick.refreshTimeLine) return;
    if (timeLine->IsShown()) {
        timeLine->Refresh(true);
    } else if (session.Rows().RowCount() > 0) {
        timeLine->Show();
    }
}

void wxQuillscopeAppFrame::ScheduleTick() {
    if (!decodeTimer) return;
    const std::optional<int32_t> due = session.NextTickMs();
    if (!due) {
        decodeTimer->Stop();
        return;
    }
    decodeTimer->StartOnce(std::max(*due, 1));
}

void wxQuillscopeAppFrame::WakeUp() {
    if (!decodeTimer) return;
    // The bytes that come while the decode timer waits are decoded a tick period after the
    // last tick, so that a trickle is still taken in batches.
    using namespace std::chrono;
    const auto since = duration_cast<milliseconds>(steady_clock::now() - lastTick).count();
    const int wait =
        static_cast<int>(std::clamp<long long>(kTickPeriodMs - since, 1, kTickPeriodMs));
    if (!decodeTimer->IsRunning() || decodeTimer->GetInterval() > wait)
        decodeTimer->StartOnce(wait);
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

void wxQuillscopeAppFrame::PostAfterEvents(std::function<void()> work) {
    steps.push_back(std::move(work));
    wxWakeUpIdle();
}

void wxQuillscopeAppFrame::OnIdleSteps(wxIdleEvent& event) {
    event.Skip();
    if (steps.empty()) return;
    // The toolkit's idle time comes after its events, and a posted call or a timer's event
    // would come before them: the loop asks again while steps are left and nothing waits.
    std::vector<std::function<void()>> due;
    due.swap(steps);
    for (const std::function<void()>& step : due)
        step();
    if (!steps.empty()) event.RequestMore();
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
    // A resumed link is judged, and its clock moves the time-line, with no bytes arriving.
    ScheduleTick();
}

void wxQuillscopeAppFrame::WorkChanged() {
    UpdateListNote();
    ScheduleTick();  // the bytes that waited for the work
}

void wxQuillscopeAppFrame::RowsMatched() {
    traceList->Refresh();
    if (timeLine->IsShown()) timeLine->Refresh(true);
    RefreshPlot();
}

void wxQuillscopeAppFrame::TraceCleared() {
    timeLine->Hide();
    if (!stopNote.empty()) {
        stopNote.clear();
        UpdateListNote();
    }
    RefreshPlot();
    RefreshRowDetails(false);
    // The statistics shown count the next trace's rows too.
    if (statisticsDialog != nullptr && statisticsDialog->IsShown()) session.WantAnswers();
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
