// SPDX-License-Identifier: MIT
// The trace list as the window sets it up and follows it: columns as wide as their texts in
// the list's font (or as the user dragged them), the time column's heading naming what it
// shows, auto scroll that follows what the user does, the list's note in the status bar (the
// measure between selected rows) and what Ctrl+C copies.
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/list/item_text.h"
#include "gui/widgets/tool_tip_once.h"

namespace {

// The widest texts of the Row and Time columns: eight digits of row number, and a time of
// day, or a relative time of as many hours, with its sign.
constexpr std::string_view kWidestRow = "\u25BE\u2605 99999999";  // with the markers
constexpr std::string_view kWidestTime = "-00:00:00.000";

const char* const kTimeHeadings[] = {"Time (s)", "\xCE\x94 Time (s)", "Time of day"};

constexpr char kResumeHint[] = "End resumes auto scroll";

}  // namespace

void wxQuillscopeAppFrame::SetUpTraceList() {
    traceList->InsertColumn(kRowColumn, "Row", wxLIST_FORMAT_RIGHT);
    traceList->InsertColumn(kMessageColumn, "Message", wxLIST_FORMAT_LEFT);
    traceList->InsertColumn(kTimeColumn, wxString::FromUTF8(kTimeHeadings[0]), wxLIST_FORMAT_RIGHT);
    traceList->SetFillColumn(kMessageColumn);
    columnWidths = LoadColumnWidths(settingsFile);
    ApplyColumnWidths();
    traceList->copyColumns = {kRowColumn, kTimeColumn, kMessageColumn};
    traceList->onColumnResized = [this](int column, int width) { OnColumnResized(column, width); };
    traceList->onUserAction = [this](VirtualListCtrl::UserAction action) { FollowUser(action); };
    traceList->onSelectionChange = [this] { UpdateListNote(); };
    ShowToolTipOnce(*traceList);
}

void wxQuillscopeAppFrame::ApplyColumnWidths() {
    int row = std::max(traceList->CellWidth(kWidestRow), traceList->HeadingWidth("Row"));
    int time = traceList->CellWidth(kWidestTime);
    for (const char* heading : kTimeHeadings)
        time = std::max(time, traceList->HeadingWidth(wxString::FromUTF8(heading)));
    if (columnWidths.row > 0) row = columnWidths.row;
    if (columnWidths.time > 0) time = columnWidths.time;
    traceList->SetColumnWidth(kRowColumn, row);
    traceList->SetColumnWidth(kTimeColumn, time);
}

void wxQuillscopeAppFrame::ShowTimeHeading() {
    const char* heading = kTimeHeadings[0];
    switch (session.Times()) {
        case TraceSession::TimeMode::kRelative:
            break;
        case TraceSession::TimeMode::kOrigin:
            heading = kTimeHeadings[1];
            break;
        case TraceSession::TimeMode::kTimeOfDay:
            heading = kTimeHeadings[2];
            break;
    }
    traceList->SetColumnHeading(kTimeColumn, wxString::FromUTF8(heading));
}

void wxQuillscopeAppFrame::OnColumnResized(int column, int width) {
    if (column == kRowColumn) columnWidths.row = width;
    if (column == kTimeColumn) columnWidths.time = width;
    ApplyColumnWidths();
}

void wxQuillscopeAppFrame::FollowUser(VirtualListCtrl::UserAction action) {
    switch (action) {
        case VirtualListCtrl::UserAction::kScrolled:
        case VirtualListCtrl::UserAction::kSelected:
            if (session.AutoScroll()) SetAutoScroll(false, true);
            break;
        case VirtualListCtrl::UserAction::kScrolledToEnd:
        case VirtualListCtrl::UserAction::kEnd:
            if (!session.AutoScroll()) SetAutoScroll(true, true);
            break;
    }
}

void wxQuillscopeAppFrame::SetAutoScroll(bool on, bool byUser) {
    session.SetAutoScroll(on);
    scrollStoppedByUser = !on && byUser;
    if (on) stopNote.clear();
    statusBar->SetStatusText(on ? "auto scroll" : "no scroll", kScrollField);
    toolBar->ToggleTool(kAutoScrollTool, on);
    UpdateListNote();
}

void wxQuillscopeAppFrame::OnToggleScroll(wxCommandEvent&) {
    // As the Scroll Lock key always did: the next new row is scrolled to, not the view now.
    SetAutoScroll(!session.AutoScroll(), false);
}

void wxQuillscopeAppFrame::UpdateListNote() {
    wxString note;
    const ListSelection& selection = traceList->Selection();
    const RowStore& rows = session.Rows();
    if (selection.Count() >= 2) {
        const int32_t first = rows.RowAt(static_cast<int32_t>(selection.First()));
        const int32_t last = rows.RowAt(static_cast<int32_t>(selection.Last()));
        if (rows.HasTime(first) && rows.HasTime(last)) {
            const int64_t apart = static_cast<int64_t>(rows.rowTime[static_cast<size_t>(last)]) -
                                  rows.rowTime[static_cast<size_t>(first)];
            note = wxString::FromUTF8(SelectionDeltaText(apart, selection.Count()));
        }
    } else if (!stopNote.empty()) {
        note = stopNote;
    } else if (scrollStoppedByUser) {
        note = kResumeHint;
    }
    if (!listLimitText.empty()) note = note.empty() ? listLimitText : note + "; " + listLimitText;
    const wxString& matching = session.WorkNotice();
    if (!matching.empty()) note = note.empty() ? matching : matching + "; " + note;
    if (note == listNote) return;
    listNote = note;
    UpdateStatusFields();
}
