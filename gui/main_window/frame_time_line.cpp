// SPDX-License-Identifier: MIT
// The time-line panel in the status bar's first field: the listed rows over time in six bands, the
// box of the part the list displays, and a click that scrolls the list to a moment. The plain
// pieces of gui/model/list/time_line.h decide everything; the paint puts their pixels on the panel.
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/image.h>

#include "gui/main_window/wxQuillscopeFrame.h"

void wxQuillscopeAppFrame::OnTimeLinePaint(wxPaintEvent&) {
    wxPaintDC dc(timeLine);
    const RowStore& rows = session.Rows();
    if (rows.ListedCount() == 0) return;
    // A long fold goes on in the next paint.
    if (!session.FoldMarks(kRowsPerEvent)) {
        CallAfter([this] {
            if (timeLine->IsShown()) timeLine->Refresh(true);
        });
    }
    const wxSize size = timeLine->GetClientSize();
    const TimeLineFrame frame{size.x, size.y, session.Elapsed(),
                              static_cast<int32_t>(traceList->GetTopItem()),
                              static_cast<int32_t>(traceList->GetCountPerPage())};
    ComputeTimeLine(session.Marks(), rows, frame, timeLinePicture);
    if (timeLinePicture.empty) return;
    RenderTimeLine(timeLinePicture, session.Marks(), timeLinePixels);
    ComputeRowMarks(timeLinePicture, rows, session.RowBookmarks().Rows(), session.StoppedRow(),
                    timeLineRowMarks);
    RenderRowMarks(timeLinePicture, timeLineRowMarks, timeLinePixels);
    const wxImage image(size.x, size.y, timeLinePixels.data(), true);
    dc.DrawBitmap(wxBitmap(image), 0, 0);
}

void wxQuillscopeAppFrame::OnTimeLineClick(wxMouseEvent& event) {
    event.Skip();
    if (!timeLine->IsShown()) return;
    const int64_t target =
        ClickTargetTime(event.GetX(), timeLine->GetClientSize().x, session.Elapsed());
    const RowStore& rows = session.Rows();
    ScrollAround(listView, FirstPositionAtOrAfter(rows, target), rows.ListedCount());
    // A moment before the end is the user scrolling up: auto scroll would take the view away.
    FollowUser(traceList->AtEnd() ? VirtualListCtrl::UserAction::kScrolledToEnd
                                  : VirtualListCtrl::UserAction::kScrolled);
}
