// Loading and saving trace files.
#include "gui/wxQuillscopeFrame.h"

void wxQuillscopeAppFrame::OnLoadTrace(wxCommandEvent&) {}

void wxQuillscopeAppFrame::OnSaveTrace(wxCommandEvent&) {}
