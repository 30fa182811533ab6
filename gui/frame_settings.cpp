// The Settings command.
#include "gui/wxQuillscopeFrame.h"

void wxQuillscopeAppFrame::OnSettings(wxCommandEvent&) {}
