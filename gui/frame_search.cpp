// Find, find next and go to row.
#include "gui/wxQuillscopeFrame.h"

void wxQuillscopeAppFrame::OnFind(wxCommandEvent&) {}

void wxQuillscopeAppFrame::OnFindNext(wxCommandEvent&) {}

void wxQuillscopeAppFrame::OnGotoRow(wxCommandEvent&) {}
