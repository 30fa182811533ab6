// The time-line panel in status field 0. Until its painting arrives it shows its black
// background only.
#include <wx/dcclient.h>

#include "gui/wxQuillscopeFrame.h"

void wxQuillscopeAppFrame::OnTimeLinePaint(wxPaintEvent&) {
    wxPaintDC dc(timeLine);
}

void wxQuillscopeAppFrame::OnTimeLineClick(wxMouseEvent&) {}

void wxQuillscopeAppFrame::DiscardMarks() {
    markMasks.clear();
    markTimes.clear();
}
